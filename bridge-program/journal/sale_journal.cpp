#include "bridge-program/journal/sale_journal.h"

#include <unordered_set>

#include "common/json/json_codec.h"

namespace dravok::kopru {

namespace bj = boost::json;

namespace {

constexpr std::string_view kUnreadable = "Satış günlüğü okunamadı (";
constexpr std::string_view kUnreadableEnd =
    "); anahtarlı istek yazarkasaya gönderilmedi. Günlüğü açık tutan programı kapatıp yeniden "
    "deneyin.";

}  // namespace

SaleJournal::SaleJournal(JournalOptions options)
    : options_(std::move(options)),
      file_(options_.file ? options_.file : journalFileAt(options_.path)) {
  load();
}

void SaleJournal::load() {
  auto text = file_->read();
  if (!text) {
    unreadable_ = text.error();
    options_.log("satış günlüğü okunamadı: " + text.error().message);
    return;
  }
  unreadable_.reset();
  journal::JournalIndex index;
  if (*text) {
    index.applyAll(**text);
    // A line torn by a crash must not swallow the next one.
    lineOpen_ = !(*text)->empty() && (*text)->back() != '\n';
  }
  if (index.skippedLines() > 0) {
    options_.log("satış günlüğünde okunamayan " + std::to_string(index.skippedLines()) +
                 " satır atlandı");
  }
  index_ = std::move(index);
  compactIfDue();
}

Status SaleJournal::ready() {
  if (unreadable_) load();
  if (unreadable_) {
    return Error{std::string(kUnreadable) + unreadable_->message + std::string(kUnreadableEnd)};
  }
  return {};
}

Status SaleJournal::record(const std::string& key, journal::Step step, const bj::object& fields) {
  if (Status s = ready(); !s) return s;
  bj::object line;
  line["time"] = options_.now();
  line["key"] = key;
  line["step"] = journal::stepName(step);
  for (const auto& field : fields) line[field.key()] = field.value();
  std::string text;
  writeJson(text, line);

  if (auto failed = file_->append((lineOpen_ ? "\n" : "") + text + "\n")) {
    if (failed->perhapsWritten) {
      // Whole or in part, the line may be in the file, and a restart may read it: from now on
      // the step counts as perhaps taken, and the next line starts on a line of its own.
      index_.apply(text);
      lineOpen_ = true;
    }
    return failed->error;
  }
  lineOpen_ = false;
  index_.apply(text);
  if (step == journal::Step::reply) compactIfDue();
  return {};
}

std::vector<std::string> SaleJournal::unfinishedWithReceipt(const std::string& receiptNo,
                                                            const std::string& zNo) const {
  std::vector<std::string> keys;
  for (const std::string& key : index_.order()) {
    const journal::KeyedRequest* request = index_.find(key);
    if (!request->reply && !receiptNo.empty() && request->receiptNo == receiptNo &&
        (request->zNo.empty() || zNo.empty() || request->zNo == zNo)) {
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
  // The rewritten file is written beside the old one: on a disk that cannot hold both, with
  // room left for the next sales, the journal keeps growing until a later try.
  const auto free = file_->freeSpace();
  if (!free || *free < text.size() + kCompactionHeadroom) return;
  // When the file cannot be replaced now (another process reading it on Windows), it keeps
  // growing until a later try.
  if (!file_->replace(text)) return;
  journal::JournalIndex kept;
  kept.applyAll(text);
  index_ = std::move(kept);
  lineOpen_ = false;
}

}  // namespace dravok::kopru
