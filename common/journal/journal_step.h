#pragma once
// The steps a line of the journal of keyed requests names, with the names the lines carry: the
// bridge writes them, its recovery asks for them and the index reads them, all through this one
// list. The names are the file's format: journals already on the disk must keep reading the same.

#include <optional>
#include <string_view>

namespace dravok::journal {

enum class Step {
  received,    // the request's first line: its digest, action, amount and method
  sent,        // a command other than the sale is about to reach the register
  resumed,     // a repeat runs the sale again: its first attempt sent no payment
  opened,      // the sale's receipt is open (its number and Z period)
  lines,       // the sale's lines are written
  payment,     // the payment is about to be sent: from here on the card may be charged
  answered,    // the register answered the payment (taken or not)
  closing,     // the receipt is about to be closed
  closed,      // it closed
  notClosed,   // it could not be closed
  cancelling,  // the receipt is about to be cancelled
  cancelled,   // it was cancelled
  reply,       // the reply every repeat answers
  replayed,    // a repeat was answered with that reply
};

// The name the lines carry.
std::string_view stepName(Step step);
// The step of that name; nothing for a name no bridge writes.
std::optional<Step> stepNamed(std::string_view name);

}  // namespace dravok::journal
