#pragma once
// The bridge's journal of keyed requests, "satis-gunlugu.jsonl" in the application folder: one
// line per step, each on the disk before the register step it announces. Keys are kept for 7
// days or the last 10,000, whichever holds more; the file is then rewritten without the others
// in one atomic replacement.

#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal/journal_index.h"
#include "common/result.h"

namespace dravok::kopru {

// Seconds since 1970 (UTC) by the system clock.
std::int64_t unixSeconds();

struct JournalOptions {
  std::string path;
  std::function<std::int64_t()> now = unixSeconds;
  std::size_t keepKeys = 10'000;
  std::int64_t keepSeconds = 7 * 24 * 3600;
  // Rewrite the file once this many keys have run out of both limits.
  std::size_t compactAfter = 1'000;
};

class SaleJournal {
 public:
  // Reads the file (a torn last line is ignored) and compacts it when due.
  explicit SaleJournal(JournalOptions options);

  const journal::KeyedRequest* find(const std::string& key) const { return index_.find(key); }
  const journal::JournalIndex& index() const { return index_; }

  // Appends one line for the key (time, key, step, then the fields) and returns once it is on
  // the disk; on an error nothing is recorded.
  Status record(const std::string& key, std::string_view step,
                const boost::json::object& fields = {});

  // Keys without a reply whose request opened the receipt with this number.
  std::vector<std::string> unfinishedWithReceipt(const std::string& receiptNo) const;

 private:
  void compactIfDue();

  JournalOptions options_;
  journal::JournalIndex index_;
  bool lineOpen_ = false;  // the file does not end with a line break
};

}  // namespace dravok::kopru
