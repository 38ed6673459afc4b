#pragma once
// The bridge's journal of keyed requests, "satis-gunlugu.jsonl" in the application folder: one
// line per step, each on the disk before the register step it announces. Keys are kept for 7
// days or the last 10,000, whichever holds more; the file is then rewritten without the others
// in one atomic replacement.

#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/journal/journal_file.h"
#include "common/journal/journal_index.h"
#include "common/result.h"

namespace dravok::kopru {

using journal::AppendFailure;
using journal::JournalFile;
using journal::journalFileAt;

struct JournalOptions {
  std::string path = {};
  std::function<std::int64_t()> now = unixSeconds;
  std::size_t keepKeys = 10'000;
  std::int64_t keepSeconds = 7 * 24 * 3600;
  // Rewrite the file once this many keys have run out of both limits.
  std::size_t compactAfter = 1'000;
  // Where the bytes live: the file at path when none is given.
  std::shared_ptr<JournalFile> file = nullptr;
  // Where the journal says what it skipped or could not do.
  std::function<void(std::string_view)> log = [](std::string_view) {};
};

// Beyond the rewritten file's own size, what a compaction leaves free on the disk for the
// journal's next lines.
inline constexpr std::uint64_t kCompactionHeadroom = 1 << 20;

class SaleJournal {
 public:
  // Reads the file (a torn last line is ignored) and compacts it when due.
  explicit SaleJournal(JournalOptions options);

  // Success once the file has been read; a missing file is an empty journal. A file that is
  // there but cannot be read is tried again at every call, and until it reads, keyed requests
  // must be refused: an empty index would take a paid key for a new one.
  Status ready();

  const journal::KeyedRequest* find(const std::string& key) const { return index_.find(key); }
  const journal::JournalIndex& index() const { return index_; }

  // Appends one line for the key (time, key, step, then the fields) and returns once it is on
  // the disk. On an error the step must not be taken; when part of the line may have reached the
  // file all the same, the index takes it too, so that a repeat never reads less than the file
  // holds and asks the register instead.
  Status record(const std::string& key, journal::Step step, const boost::json::object& fields = {});

  // Keys without a reply whose request opened the receipt with this number in this Z period (a
  // request that noted no Z period matches on the number).
  std::vector<std::string> unfinishedWithReceipt(const std::string& receiptNo,
                                                 const std::string& zNo) const;

 private:
  void load();
  void compactIfDue();

  JournalOptions options_;
  std::shared_ptr<JournalFile> file_;
  journal::JournalIndex index_;
  std::optional<Error> unreadable_;  // why the file could not be read, until it can
  bool lineOpen_ = false;            // the file does not end with a line break
};

}  // namespace dravok::kopru
