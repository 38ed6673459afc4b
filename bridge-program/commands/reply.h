#pragma once
// A command's answer as a value: its outcome, its message and the keys that go with them. It
// becomes the JSON reply only where it is written: to the agent, or to the journal that repeats
// it.

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "bridge-program/session/cmd_failure.h"
#include "common/result.h"

namespace dravok::kopru {

enum class Outcome {
  paid,    // done; for a sale, the money is taken
  failed,  // not done, once the register may have changed: the key's answer from then on
  error,   // not done, and nothing changed for the request: it may be sent again
};

// "paid", "failed" or "error", as the reply's "status" says it.
std::string_view outcomeName(Outcome outcome);

struct Reply {
  Outcome outcome = Outcome::error;
  std::string message;
  // Every other key: the register's status keys, the receipt's and the card's, "code", ...
  boost::json::object fields = {};
  bool restart = false;  // the bridge ends after this reply; the agent starts a fresh one
};

// What a command or the sale gives: its reply, or a failure that ends the request (a library
// failure, which the service answers as the bridge's own error).
using CommandResult = Result<Reply, CmdFailure>;

// The reply as written: the fields, "status", "message" and, when set, "restart": true.
boost::json::object replyJson(const Reply& reply);

}  // namespace dravok::kopru
