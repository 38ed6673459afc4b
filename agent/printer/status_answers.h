#pragma once
// The real-time status questions (DLE EOT n) asked of a printer on one connection, and its
// answers matched to them. A printer answers each question once, in the order asked, with one
// byte whose fixed bits say it is an answer; so an answer that comes late is still its own
// question's, never the next one's. Automatic Status Back blocks and bytes that are no answer
// are set aside.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "agent/printer/printer_status.h"

namespace dravok::printer {

class StatusAnswers {
 public:
  using Question = std::size_t;

  // Notes DLE EOT n (statusRequest(n)) as asked, to be answered after every question before it.
  Question ask(int n);
  // What the printer sent, in the order it came, in pieces of any size.
  void take(std::string_view bytes);

  std::size_t asked() const { return asked_.size(); }
  std::size_t unanswered() const { return asked_.size() - answers_.size(); }
  // The answer to a question; nothing while it has none, and for every question once answers
  // can no longer be matched.
  std::optional<std::uint8_t> answer(Question question) const;
  // More answers came than questions were asked (a printer answering twice, a receipt's text
  // that asks by itself): which answer is whose can no longer be told.
  bool confused() const { return confused_; }

  // The status told by the answers to DLE EOT 1, 2 and 4: nothing without an answer to the
  // first, "unknown" once the answers are confused.
  std::optional<PrinterStatus> status(Question printer, Question cause, Question paper) const;

 private:
  std::vector<int> asked_;
  std::vector<std::uint8_t> answers_;
  int statusBackLeft_ = 0;  // bytes of an Automatic Status Back block still to come
  bool confused_ = false;
};

}  // namespace dravok::printer
