#pragma once
// The agent's journal of keyed prints, "yazdirma-gunlugu.jsonl" in the application folder: one
// JSON line per step of a key (received, sending, the reply or that nothing was sent), each on
// the disk before the act it announces, so that a repeat after a lost reply or a killed agent
// never prints twice. Keys are kept for 7 days or the last 10,000, whichever holds more, and a
// key without an end is never dropped; the file is then rewritten without the others in one
// atomic replacement.

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/journal/journal_file.h"
#include "common/result.h"

namespace dravok::print::keyed {

enum class PrintStep {
  received,  // the request: its route and digest
  sending,   // its first byte is about to go to the printer or the spooler
  unsent,    // it ended with nothing sent (a printer not ready, a journal that failed)
  held,      // nothing sent: the receipt is kept for its printer; its reply says so meanwhile
  reply,     // its reply, which every repeat answers
};

std::string_view printStepName(PrintStep step);
std::optional<PrintStep> printStepNamed(std::string_view name);

// One key as its lines tell it.
struct KeyedPrint {
  std::string key;
  std::string route;   // "/print" or "/drawer"
  std::string digest;  // of the request's body
  std::int64_t time = 0;
  bool sending = false;  // its bytes may have gone out
  bool unsent = false;   // it ended with nothing sent: a repeat is a new attempt
  std::optional<unsigned> replyStatus;
  std::string replyBody;
  // Kept for its printer: the reply a repeat answers until the receipt prints or is dropped.
  std::optional<unsigned> heldStatus;
  std::string heldBody;
  std::vector<std::string> lines;  // as written, for compaction

  // Its end is on the disk: its reply, or that nothing was sent.
  bool ended() const { return replyStatus.has_value() || unsent; }
};

struct PrintJournalOptions {
  std::string path = {};
  std::function<std::int64_t()> now = {};  // seconds since 1970 (UTC); the system clock when empty
  std::size_t keepKeys = 10'000;
  std::int64_t keepSeconds = 7 * 24 * 3600;
  // Rewrite the file once this many keys have run out of both limits.
  std::size_t compactAfter = 1'000;
  std::shared_ptr<journal::JournalFile> file = nullptr;  // the file at path when none is given
  std::function<void(std::string_view)> log = [](std::string_view) {};
};

class PrintJournal {
 public:
  explicit PrintJournal(PrintJournalOptions options);

  // Success once the file has been read; a missing file is an empty journal. A file that is
  // there but cannot be read is tried again at every call, and until it reads, keyed prints are
  // refused: an empty journal would take a printed key for a new one.
  Status ready();

  const KeyedPrint* find(const std::string& key) const;
  // Keys whose end is not on the disk: their requests were cut short.
  std::size_t openKeys() const;
  // Those of them received at `since` (seconds since 1970) or later, but the receipts kept for
  // their printers, whose keys end when they print or are dropped.
  std::size_t openKeysSince(std::int64_t since) const;

  // Appends one line for the key and returns once it is on the disk. On an error the act must
  // not follow; when part of the line may have reached the file all the same, the journal takes
  // it too, so that it never holds less than the file.
  Status record(const std::string& key, PrintStep step, const boost::json::object& fields = {});

 private:
  void load();
  bool apply(std::string_view line);
  void compactIfDue();

  PrintJournalOptions options_;
  std::shared_ptr<journal::JournalFile> file_;
  std::unordered_map<std::string, KeyedPrint> keys_;
  std::vector<std::string> order_;  // oldest first
  std::optional<Error> unreadable_;
  bool lineOpen_ = false;  // the file does not end with a line break
};

}  // namespace dravok::print::keyed
