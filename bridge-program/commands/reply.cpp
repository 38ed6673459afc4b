/*
 * Turns a reply into the JSON object that is written out, with its outcome as text.
 */
#include "bridge-program/commands/reply.h"

namespace dravok::kopru {

std::string_view outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::paid:
      return "paid";
    case Outcome::failed:
      return "failed";
    case Outcome::error:
      break;
  }
  return "error";
}

boost::json::object replyJson(const Reply& reply) {
  boost::json::object out = reply.fields;
  // Set after the fields are copied, so a field called "status" or "message" cannot replace the
  // reply's own.
  out["status"] = outcomeName(reply.outcome);
  out["message"] = reply.message;
  if (reply.restart) out["restart"] = true;
  return out;
}

}  // namespace dravok::kopru
