/*
 * Folds journal lines into one KeyedRequest per key. readJournalFile loads the text, applyAll cuts
 * it into lines and apply merges each into its request, so line order matters. The map holds the
 * requests, while order_ remembers when each key first appeared.
 */
#include "common/journal/journal_index.h"

#include <algorithm>

#include "common/files/whole_file.h"
#include "common/json/json_codec.h"

namespace dravok::journal {

namespace bj = boost::json;

namespace {

std::string textOf(const bj::object& o, std::string_view name) {
  const bj::value* v = o.if_contains(name);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace

bool KeyedRequest::hasStep(std::string_view step) const {
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

bool JournalIndex::apply(std::string_view line) {
  auto parsed = parseJson(line);
  if (!parsed || !parsed->is_object()) return false;
  const bj::object& record = parsed->get_object();
  const std::string key = textOf(record, "key");
  const std::string step = textOf(record, "step");
  const bj::value* time = record.if_contains("time");
  // textOf gives "" for a missing or non-string field, so an empty key or step is refused as well.
  if (key.empty() || step.empty() || time == nullptr || !time->is_number()) return false;

  auto found = requests_.find(key);
  if (found == requests_.end()) {
    // A request's story starts with its first line, whatever that is after a compaction.
    found = requests_.emplace(key, KeyedRequest{}).first;
    found->second.key = key;
    found->second.time = time->to_number<std::int64_t>();
    // Reached only for a new key, so later lines neither repeat the key nor move it in newest.
    order_.push_back(key);
  }
  KeyedRequest& request = found->second;
  if (step == kReceived) {
    request.digest = textOf(record, "digest");
    request.action = textOf(record, "action");
    request.amount = textOf(record, "amount");
    request.method = textOf(record, "method");
  } else if (step == kReply) {
    const bj::value* reply = record.if_contains("reply");
    // A missing or non-object reply still fills the optional, with an empty object; a later reply
    // line replaces it.
    request.reply = reply != nullptr && reply->is_object() ? reply->get_object() : bj::object{};
  } else if (step == kReplayed) {
    ++request.replayed;
  } else {
    request.steps.push_back(step);
  }
  // Any step may carry the number, and a line without one keeps the number already known.
  if (const std::string receipt = textOf(record, "receipt_no"); !receipt.empty()) {
    request.receiptNo = receipt;
  }
  request.lines.emplace_back(line);
  return true;
}

void JournalIndex::applyAll(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    // With no newline left, end is npos and substr takes the rest, so an unterminated last line is
    // still tried.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) apply(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The pointer stays valid across later apply calls, because rehashing an unordered_map does not
// move its elements.
const KeyedRequest* JournalIndex::find(const std::string& key) const {
  const auto found = requests_.find(key);
  return found == requests_.end() ? nullptr : &found->second;
}

std::vector<const KeyedRequest*> JournalIndex::newest(std::size_t count) const {
  std::vector<const KeyedRequest*> out;
  for (auto it = order_.rbegin(); it != order_.rend() && out.size() < count; ++it) {
    out.push_back(&requests_.at(*it));
  }
  return out;
}

JournalIndex readJournalFile(const std::string& path) {
  JournalIndex index;
  if (auto text = readWholeFile(path)) index.applyAll(*text);
  return index;
}

}  // namespace dravok::journal
