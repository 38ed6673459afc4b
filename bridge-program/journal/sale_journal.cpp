#include "bridge-program/journal/sale_journal.h"

#include <unordered_set>

#include "common/files/append_file.h"
#include "common/files/whole_file.h"
#include "common/json/json_codec.h"

namespace dravok::kopru {

namespace bj = boost::json;

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

SaleJournal::SaleJournal(JournalOptions options) : options_(std::move(options)) {
  if (auto text = readWholeFile(options_.path)) {
    index_.applyAll(*text);
    // A line torn by a crash must not swallow the next one.
    lineOpen_ = !text->empty() && text->back() != '\n';
  }
  compactIfDue();
}

Status SaleJournal::record(const std::string& key, std::string_view step,
                           const bj::object& fields) {
  bj::object line;
  line["time"] = options_.now();
  line["key"] = key;
  line["step"] = step;
  for (const auto& field : fields) line[field.key()] = field.value();
  std::string text;
  writeJson(text, line);

  auto file = AppendFile::open(options_.path);
  if (!file) return file.error();
  if (Status s = file->append((lineOpen_ ? "\n" : "") + text + "\n"); !s) {
    lineOpen_ = true;
    return s;
  }
  lineOpen_ = false;
  if (Status s = file->flushToDisk(); !s) return s;
  index_.apply(text);
  if (step == journal::kReply) compactIfDue();
  return {};
}

std::vector<std::string> SaleJournal::unfinishedWithReceipt(const std::string& receiptNo) const {
  std::vector<std::string> keys;
  for (const std::string& key : index_.order()) {
    const journal::KeyedRequest* request = index_.find(key);
    if (!request->reply && !receiptNo.empty() && request->receiptNo == receiptNo) {
      keys.push_back(key);
    }
  }
  return keys;
}

void SaleJournal::compactIfDue() {
  const auto& order = index_.order();
  if (order.size() <= options_.keepKeys) return;
  // The newest keepKeys stay whatever their age; older ones stay while they are young enough.
  const std::int64_t oldest = options_.now() - options_.keepSeconds;
  std::unordered_set<std::string> dropped;
  for (std::size_t i = 0; i < order.size() - options_.keepKeys; ++i) {
    if (index_.find(order[i])->time < oldest) dropped.insert(order[i]);
  }
  if (dropped.empty() || dropped.size() < options_.compactAfter) return;

  std::string text;
  for (const std::string& key : order) {
    if (dropped.count(key) != 0) continue;
    for (const std::string& line : index_.find(key)->lines) text += line + "\n";
  }
  // When the file cannot be replaced now (another process reading it on Windows), it keeps
  // growing until a later try.
  if (!replaceFileDurably(options_.path, text)) return;
  journal::JournalIndex kept;
  kept.applyAll(text);
  index_ = std::move(kept);
}

}  // namespace dravok::kopru
