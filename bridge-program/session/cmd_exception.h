#pragma once
// The failure of one terminal command: thrown by the exchange helpers and the command handlers,
// caught by the dispatcher, which turns it into an error reply.

#include <string>
#include <string_view>

#include "bridge-program/seam/ecr_interface.h"

namespace dravok::kopru {

struct CmdException {
  std::string message;
  int code = -1;
  ecr::Members resp;  // the response of the failed exchange; empty when there was none
};

// The code of an exchange that was not started because it could not end within the time the
// request has left; nothing was sent to the register.
inline constexpr int kNoTimeLeft = -1000;
inline constexpr std::string_view kNoTimeText =
    "Yazarkasa çok yavaş yanıt veriyor; sıradaki komut süre sınırına sığmayacağı için "
    "gönderilmedi.";

// The code of a step that was not taken because the journal could not note it first.
inline constexpr int kNotNoted = -1001;
inline constexpr std::string_view kStepNotNoted =
    "İşlem günlüğü diske yazılamadığı için yazarkasaya gönderilmedi: ";

// An error that is neither the library's nor a terminal command's (a library that cannot be
// loaded, a bad "raw" tag, a port that is no number); answered with "Köprü hatası: ".
struct BridgeError {
  std::string message;
};

}  // namespace dravok::kopru
