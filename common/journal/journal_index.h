#pragma once
// The journal of keyed requests that the bridge keeps in the application folder: one JSON object
// per line, each naming its key and step. The bridge appends to it; the bridge and the agent's
// status page read it back through this index. A line that is not a whole record (the last one,
// torn by a power cut or a killed process) is ignored.

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/journal/journal_step.h"

namespace dravok::journal {

// One keyed request as its lines tell it.
struct KeyedRequest {
  std::string key;
  bool received = false;  // its first line, "received", was read
  std::string digest;     // of the request, as the first line gave it
  std::string action, amount, method;
  std::int64_t time = 0;  // seconds since 1970 (UTC) of the first line
  // Every step after "received" and before the reply, in order (a name no bridge writes is
  // left out of them, its line read all the same).
  std::vector<Step> steps;
  std::string receiptNo;  // the receipt this request opened, once known
  std::string zNo;        // the Z period it was opened in: receipt numbers start again after a Z
  // The register accepted this request's payment in full (its payment reply, as the journal
  // holds it), with the card's authorisation code when it gave one.
  bool paymentTaken = false;
  std::string authCode;
  std::optional<boost::json::object> reply;
  int replayed = 0;
  std::vector<std::string> lines;  // its own lines, as written, for compaction (when kept)

  bool hasStep(Step step) const;
};

class JournalIndex {
 public:
  // keepLines: each request keeps its lines as written, which only a compaction needs.
  explicit JournalIndex(bool keepLines = true) : keepLines_(keepLines) {}

  // Takes one line in; false (and nothing changed) when it is not a whole journal record.
  bool apply(std::string_view line);
  // Every line of a file's text; a torn or foreign line is skipped, and counted.
  void applyAll(std::string_view text);
  std::size_t skippedLines() const { return skipped_; }

  const KeyedRequest* find(const std::string& key) const;
  // Keys in the order of their first line, oldest first.
  const std::vector<std::string>& order() const { return order_; }
  std::size_t size() const { return order_.size(); }
  // The newest requests first, at most count.
  std::vector<const KeyedRequest*> newest(std::size_t count) const;

 private:
  std::unordered_map<std::string, KeyedRequest> requests_;
  std::vector<std::string> order_;
  std::size_t skipped_ = 0;
  bool keepLines_;
};

// The newest requests of the journal file, at least `count` of them whose "received" line was
// read when the file has them, read from its end (at most maxBytes of it, however long its
// lines are), without their lines; an absent or unreadable file is an empty one. A request
// whose first line lies before what was read shows with received false.
JournalIndex readJournalTail(const std::string& path, std::size_t count,
                             std::size_t maxBytes = 1 << 20);

}  // namespace dravok::journal
