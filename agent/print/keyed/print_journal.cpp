#include "agent/print/keyed/print_journal.h"

#include <array>
#include <chrono>
#include <unordered_set>

#include "common/clock.h"
#include "common/json/json_codec.h"

namespace dravok::print::keyed {

namespace bj = boost::json;

namespace {

constexpr std::array<std::pair<PrintStep, std::string_view>, 5> kSteps{{
    {PrintStep::received, "received"},
    {PrintStep::sending, "sending"},
    {PrintStep::unsent, "unsent"},
    {PrintStep::held, "held"},
    {PrintStep::reply, "reply"},
}};

// What a compaction leaves free on the disk, beyond the rewritten file, for the next lines.
constexpr std::uint64_t kCompactionHeadroom = 1 << 20;

std::string textOf(const bj::object& line, std::string_view key) {
  const bj::value* v = line.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace

std::string_view printStepName(PrintStep step) {
  for (const auto& [s, name] : kSteps) {
    if (s == step) return name;
  }
  return "?";
}

std::optional<PrintStep> printStepNamed(std::string_view name) {
  for (const auto& [s, n] : kSteps) {
    if (n == name) return s;
  }
  return std::nullopt;
}

PrintJournal::PrintJournal(PrintJournalOptions options)
    : options_(std::move(options)),
      file_(options_.file ? options_.file : journal::journalFileAt(options_.path)) {
  if (!options_.now) options_.now = unixSeconds;
  load();
}

void PrintJournal::load() {
  auto text = file_->read();
  if (!text) {
    unreadable_ = text.error();
    options_.log("yazdırma günlüğü okunamadı: " + text.error().message);
    return;
  }
  unreadable_.reset();
  keys_.clear();
  order_.clear();
  std::size_t skipped = 0;
  if (*text) {
    std::string_view rest = **text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      if (!line.empty() && !apply(line)) ++skipped;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    // A line torn by a crash must not swallow the next one.
    lineOpen_ = !(*text)->empty() && (*text)->back() != '\n';
  }
  if (skipped > 0) {
    options_.log("yazdırma günlüğünde okunamayan " + std::to_string(skipped) + " satır atlandı");
  }
  compactIfDue();
}

bool PrintJournal::apply(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return false;
  const bj::object& line = parsed->get_object();
  const std::string key = textOf(line, "key");
  const auto step = printStepNamed(textOf(line, "step"));
  if (key.empty() || !step) return false;
  auto [it, fresh] = keys_.try_emplace(key);
  KeyedPrint& print = it->second;
  if (fresh) {
    print.key = key;
    order_.push_back(key);
  }
  switch (*step) {
    case PrintStep::received:
      print.route = textOf(line, "route");
      print.digest = textOf(line, "digest");
      if (const bj::value* t = line.if_contains("time"); t != nullptr && t->is_int64()) {
        print.time = t->get_int64();
      }
      // A key received again after it ended with nothing sent starts a new attempt.
      print.unsent = false;
      break;
    case PrintStep::sending:
      print.sending = true;
      break;
    case PrintStep::unsent:
      print.unsent = true;
      break;
    case PrintStep::held:
    case PrintStep::reply: {
      const bj::value* status = line.if_contains("status");
      const bj::value* body = line.if_contains("body");
      if (status == nullptr || !status->is_int64() || body == nullptr || !body->is_string()) {
        return false;
      }
      const bool held = *step == PrintStep::held;
      (held ? print.heldStatus : print.replyStatus) = static_cast<unsigned>(status->get_int64());
      (held ? print.heldBody : print.replyBody) = std::string(body->get_string());
      break;
    }
  }
  print.lines.emplace_back(text);
  return true;
}

Status PrintJournal::ready() {
  if (unreadable_) load();
  if (unreadable_) {
    return Error{"Yazdırma günlüğü okunamadı (" + unreadable_->message +
                 "); anahtarlı fiş yazdırılmadı. Günlüğü açık tutan programı kapatıp yeniden "
                 "deneyin."};
  }
  return {};
}

const KeyedPrint* PrintJournal::find(const std::string& key) const {
  const auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : &it->second;
}

std::size_t PrintJournal::openKeys() const {
  std::size_t open = 0;
  for (const auto& [key, print] : keys_) open += print.ended() ? 0 : 1;
  return open;
}

std::size_t PrintJournal::openKeysSince(std::int64_t since) const {
  std::size_t open = 0;
  for (const auto& [key, print] : keys_) {
    open += !print.ended() && !print.heldStatus && print.time >= since ? 1 : 0;
  }
  return open;
}

Status PrintJournal::record(const std::string& key, PrintStep step, const bj::object& fields) {
  if (Status s = ready(); !s) return s;
  bj::object line;
  line["time"] = options_.now();
  line["key"] = key;
  line["step"] = printStepName(step);
  for (const auto& field : fields) line[field.key()] = field.value();
  std::string text;
  writeJson(text, line);

  if (auto failed = file_->append((lineOpen_ ? "\n" : "") + text + "\n")) {
    if (failed->perhapsWritten) {
      // Whole or in part, the line may be in the file, and a restart may read it: from now on
      // the step counts as perhaps taken, and the next line starts on a line of its own.
      (void)apply(text);
      lineOpen_ = true;
    }
    return failed->error;
  }
  lineOpen_ = false;
  (void)apply(text);
  if (step == PrintStep::reply || step == PrintStep::unsent) compactIfDue();
  return {};
}

void PrintJournal::compactIfDue() {
  if (order_.size() <= options_.keepKeys) return;
  // The newest keepKeys stay whatever their age; older ones stay while they are young enough,
  // and any without an end stays.
  const std::int64_t oldest = options_.now() - options_.keepSeconds;
  std::unordered_set<std::string> dropped;
  for (std::size_t i = 0; i < order_.size() - options_.keepKeys; ++i) {
    const KeyedPrint& print = keys_.at(order_[i]);
    if (print.ended() && print.time < oldest) dropped.insert(order_[i]);
  }
  if (dropped.empty() || dropped.size() < options_.compactAfter) return;

  std::string text;
  for (const std::string& key : order_) {
    if (dropped.count(key) != 0) continue;
    for (const std::string& line : keys_.at(key).lines) text += line + "\n";
  }
  // Written beside the old one: on a disk that cannot hold both with room left for the next
  // prints, the journal keeps growing until a later try.
  const auto free = file_->freeSpace();
  if (!free || *free < text.size() + kCompactionHeadroom) return;
  // A file that cannot be replaced now (another program reading it) keeps growing until later.
  if (!file_->replace(text)) return;
  for (const std::string& key : dropped) keys_.erase(key);
  std::vector<std::string> kept;
  for (const std::string& key : order_) {
    if (dropped.count(key) == 0) kept.push_back(key);
  }
  order_ = std::move(kept);
  lineOpen_ = false;
}

}  // namespace dravok::print::keyed
