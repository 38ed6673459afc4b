#pragma once
// The failure of one terminal command: thrown by the exchange helpers and the command handlers,
// caught by the dispatcher, which turns it into an error reply.

#include <string>

#include "bridge-program/seam/ecr_interface.h"

namespace kopru {

struct CmdException {
  std::string message;
  int Code = -1;
  pos::Members Resp;  // the response of the failed exchange; empty when there was none
};

}  // namespace kopru
