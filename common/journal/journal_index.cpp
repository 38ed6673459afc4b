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

bool KeyedRequest::hasStep(Step step) const {
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

bool JournalIndex::apply(std::string_view line) {
  auto parsed = parseJson(line);
  if (!parsed || !parsed->is_object()) return false;
  const bj::object& record = parsed->get_object();
  const std::string key = textOf(record, "key");
  const std::string stepText = textOf(record, "step");
  const bj::value* time = record.if_contains("time");
  if (key.empty() || stepText.empty() || time == nullptr || !time->is_number()) return false;
  // A time that is no whole number of seconds (1.5, 1e19) makes the line a foreign one.
  boost::system::error_code timeError;
  const auto seconds = time->to_number<std::int64_t>(timeError);
  if (timeError) return false;

  auto found = requests_.find(key);
  if (found == requests_.end()) {
    // A request's story starts with its first line, whatever that is after a compaction.
    found = requests_.emplace(key, KeyedRequest{}).first;
    found->second.key = key;
    found->second.time = seconds;
    order_.push_back(key);
  }
  KeyedRequest& request = found->second;
  const std::optional<Step> step = stepNamed(stepText);
  if (step == Step::received) {
    request.received = true;
    request.digest = textOf(record, "digest");
    request.action = textOf(record, "action");
    request.amount = textOf(record, "amount");
    request.method = textOf(record, "method");
  } else if (step == Step::reply) {
    // The first reply recorded is the one every repeat answers: a later one (a second bridge
    // that ran on the same journal) must not change what the cashier was told.
    const bj::value* reply = record.if_contains("reply");
    if (!request.reply) {
      request.reply = reply != nullptr && reply->is_object() ? reply->get_object() : bj::object{};
    }
  } else if (step == Step::replayed) {
    ++request.replayed;
  } else if (step) {
    request.steps.push_back(*step);
  }
  if (const std::string receipt = textOf(record, "receipt_no"); !receipt.empty()) {
    request.receiptNo = receipt;
  }
  if (const std::string z = textOf(record, "z_no"); !z.empty()) request.zNo = z;
  if (const bj::value* taken = record.if_contains("taken"); taken != nullptr && taken->is_bool()) {
    request.paymentTaken = request.paymentTaken || taken->get_bool();
    if (taken->get_bool()) request.authCode = textOf(record, "auth_code");
  }
  if (keepLines_) request.lines.emplace_back(line);
  return true;
}

void JournalIndex::applyAll(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && !apply(line)) ++skipped_;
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

JournalIndex readJournalTail(const std::string& path, std::size_t count, std::size_t maxBytes) {
  // A request is about a kilobyte of lines; the window grows until it holds enough of them.
  for (std::size_t window = std::min<std::size_t>(64 << 10, maxBytes);; window *= 2) {
    window = std::min(window, maxBytes);
    auto tail = readFileTail(path, window);
    if (!tail) return JournalIndex(/*keepLines=*/false);
    std::string_view text = tail->bytes;
    // The window's first line is cut unless the window starts the file.
    if (!tail->whole) text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
    JournalIndex index(/*keepLines=*/false);
    index.applyAll(text);
    std::size_t received = 0;
    for (const std::string& key : index.order()) received += index.find(key)->received ? 1 : 0;
    if (received >= count || tail->whole || window >= maxBytes) return index;
  }
}

}  // namespace dravok::journal
