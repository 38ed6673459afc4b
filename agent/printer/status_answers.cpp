/*
 * Separates a printer's bytes into answers and status blocks, pairing answers with questions
 * purely by position. Block progress is kept between calls to take, so a block may be split across
 * reads. A question must be noted with ask before its answer is taken; a surplus answer sets
 * confused_, which stays set.
 */
#include "agent/printer/status_answers.h"

namespace dravok::printer {

namespace {

// The first byte of an Automatic Status Back block: bits 0, 1, 4 and 7 read 0, 0, 1, 0; the
// three that follow have bits 4 and 7 clear.
bool startsStatusBack(std::uint8_t byte) {
  return (byte & 0x93) == 0x10;
}
bool continuesStatusBack(std::uint8_t byte) {
  return (byte & 0x90) == 0x00;
}
constexpr int kStatusBackLength = 4;

}  // namespace

StatusAnswers::Question StatusAnswers::ask(int n) {
  asked_.push_back(n);
  return asked_.size() - 1;
}

void StatusAnswers::take(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (statusBackLeft_ > 0 && continuesStatusBack(byte)) {
      --statusBackLeft_;
      continue;
    }
    // A byte that cannot continue the block ends it and is judged afresh: 0x12 in mid-block has
    // bit 4 set and still counts as an answer.
    statusBackLeft_ = 0;
    if (isStatusAnswer(byte)) {
      if (answers_.size() < asked_.size()) {
        answers_.push_back(byte);
      } else {
        confused_ = true;
      }
    } else if (startsStatusBack(byte)) {
      statusBackLeft_ = kStatusBackLength - 1;
    }
  }
}

std::optional<std::uint8_t> StatusAnswers::answer(Question question) const {
  if (confused_ || question >= answers_.size()) return std::nullopt;
  return answers_[question];
}

std::optional<PrinterStatus> StatusAnswers::status(Question printer, Question cause,
                                                   Question paper) const {
  if (confused_) return PrinterStatus::unknown;
  const auto first = answer(printer);
  if (!first) return std::nullopt;
  // Only the first answer is required, so 0x12 alone already gives ready.
  return statusFromAnswers(*first, answer(cause), answer(paper));
}

}  // namespace dravok::printer
