#pragma once
// A receipt kept for its printer: refused because the printer could not print it then, printed
// by itself as soon as the printer can, never after its time. What it is on the disk: one JSON
// file of its own, its bytes in base64.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravok::print::held {

struct HeldReceipt {
  enum class State {
    waiting,  // not printed: printed by itself once its printer can
    sending,  // its bytes began to go out (a restart finds it so when it was killed then)
    unknown,  // its bytes went out and the printer said it stopped, or nothing: only the paper
              // knows; printed again only when asked for
  };

  std::string id;
  std::string printer;
  std::int64_t since = 0;  // seconds since 1970 (UTC)
  std::int64_t until = 0;  // not printed after this
  std::string why;         // the Turkish refusal it was held for, or what became of it since
  std::string firstLine;   // the receipt's first line of text, to tell it by
  std::string key;         // its Idempotency-Key, empty without one
  std::string docName;     // as the spooler names the document ("Talvoren fiş")
  std::int64_t copies = 1;
  int widthDots = 0;  // the paper's, for the picture of the last receipt
  std::string bytes;
  std::vector<std::size_t> breaks;
  State state = State::waiting;
};

std::string encodeHeld(const HeldReceipt& receipt);
// Nothing for a file that is no held receipt (a torn or foreign one).
std::optional<HeldReceipt> decodeHeld(std::string_view text);

// "2027-01-03T22:30:00Z".
std::string isoTime(std::int64_t seconds);

}  // namespace dravok::print::held
