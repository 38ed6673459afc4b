/*
 * Keeps the held receipts in memory with a file for each, and prints them when their printers can.
 * load() brings back what an earlier run left, hold() adds, and run() calls tick() round after
 * round to drop the expired and print the waiting. mutex_ guards the entries but is free while a
 * printer is asked or prints; an entry's printing flag claims it meanwhile, so that no other path
 * prints, drops or discards it. Receipts with a key also leave their final reply in the keyed
 * store.
 */
#include "agent/print/held/held_receipts.h"

#include <algorithm>
#include <random>

#include "common/json/json_codec.h"

namespace dravok::print::held {

namespace bj = boost::json;

namespace {

std::string errorBody(const std::string& message) {
  std::string body;
  writeJson(body, bj::object{{"error", message}, {"ok", false}});
  return body;
}

// An id no other held receipt of this folder has: the time it was held and a random part.
std::string newId(std::int64_t now, std::uint64_t counter) {
  static std::mt19937_64 random{std::random_device{}()};
  // The longest id is 16 + 1 + 6 + 1 + 4 = 28 characters and the closing zero, so nothing is cut
  // off.
  char text[40];
  std::snprintf(text, sizeof text, "%llx-%llx-%04llx", static_cast<unsigned long long>(now),
                static_cast<unsigned long long>(random() & 0xffffff),
                static_cast<unsigned long long>(counter & 0xffff));
  return text;
}

// The rounds print only these; a receipt in the unknown state is left for printNow, discard or its
// end of time.
bool waits(const HeldReceipt& r) {
  return r.state == HeldReceipt::State::waiting;
}

}  // namespace

HeldReceipts::HeldReceipts(HeldFolder& folder, HeldPrinting& printing, Options options)
    : folder_(folder), printing_(printing), options_(std::move(options)) {}

void HeldReceipts::load() {
  auto files = folder_.readAll();
  if (!files) {
    options_.log("bekleyen fişler okunamadı: " + files.error().message);
    return;
  }
  std::vector<HeldReceipt> found;
  for (const auto& [name, text] : *files) {
    auto receipt = decodeHeld(text);
    // Writing and removing find the file by the id, so a renamed or copied file would act on
    // another receipt's file.
    if (!receipt || receipt->id != name) {
      options_.log("bekleyen fiş dosyası okunamadı, atlandı: " + name);
      continue;
    }
    // Killed while it printed: it may have printed, so it is not printed again by itself.
    if (receipt->state == HeldReceipt::State::sending) {
      // Should the write below fail, the file still says "sending" and the next load comes to the
      // same result.
      receipt->state = HeldReceipt::State::unknown;
      receipt->why = "Nimbrel bu fişi yazdırırken kapandı; yazdırılıp yazdırılmadığı bilinmiyor.";
      (void)folder_.write(receipt->id, encodeHeld(*receipt));
    }
    found.push_back(std::move(*receipt));
  }
  // The folder lists files in no useful order, while tick prints a printer's receipts in the order
  // of the entries.
  std::stable_sort(found.begin(), found.end(),
                   [](const HeldReceipt& a, const HeldReceipt& b) { return a.since < b.since; });
  {
    std::lock_guard lock(mutex_);
    for (auto& r : found) entries_.push_back({std::move(r)});
  }
  changed_.notify_all();
}

// Sets the times, id and state itself, whatever the caller put there. The file is written before
// the entry is added, so a failed write holds nothing and the caller gets the error.
Result<HeldReceipt> HeldReceipts::hold(HeldReceipt receipt, std::int64_t seconds) {
  {
    std::lock_guard lock(mutex_);
    receipt.since = options_.now();
    // Held at 1000 for 600 seconds gives 1600: tick still keeps it at 1600 and drops it at 1601.
    receipt.until = receipt.since + seconds;
    receipt.id = newId(receipt.since, ++nextId_);
    receipt.state = HeldReceipt::State::waiting;
    if (Status written = folder_.write(receipt.id, encodeHeld(receipt)); !written) {
      return written.error();
    }
    entries_.push_back({receipt});
    // The refusal was its printer's first asking: the next is due an interval from now.
    askedAt_[receipt.printer] = options_.clock->now();
  }
  options_.log("fiş bekletiliyor (" + receipt.printer + "): " + receipt.why);
  changed_.notify_all();
  return receipt;
}

// Needs mutex_ held. seenMutex_ is taken second here and alone in glance(); taking them the other
// way round elsewhere could deadlock.
std::vector<HeldSummary> HeldReceipts::summariesLocked() {
  std::vector<HeldSummary> out;
  for (const Entry& e : entries_) {
    const HeldReceipt& r = e.receipt;
    out.push_back({r.id, r.printer, r.why, r.firstLine, r.since, r.until, r.state});
  }
  std::lock_guard seen(seenMutex_);
  lastSeen_ = out;
  return out;
}

std::vector<HeldSummary> HeldReceipts::list() {
  std::lock_guard lock(mutex_);
  return summariesLocked();
}

std::vector<HeldSummary> HeldReceipts::glance() {
  // A receipt being written to the disk holds the lock: monitoring gets what was seen last.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (lock) return summariesLocked();
  // As old as the last list() or glance() that got the lock.
  std::lock_guard seen(seenMutex_);
  return lastSeen_;
}

std::size_t HeldReceipts::count() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool HeldReceipts::printing() {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.printing; });
}

void HeldReceipts::removeLocked(const std::string& id) {
  (void)folder_.remove(id);
  std::erase_if(entries_, [&](const Entry& e) { return e.receipt.id == id; });
}

// Does nothing for a receipt without a key or when there is no keyed store.
void HeldReceipts::endKey(const std::string& key, unsigned status, const std::string& body) {
  if (!key.empty() && options_.keyed != nullptr) options_.keyed->noteReply(key, status, body);
}

// The caller has set the entry's printing flag and does not hold mutex_. This works on its own
// copy of the receipt, and the state the callback leaves in that copy picks the branch below.
link::PrintReport HeldReceipts::printEntry(HeldReceipt receipt) {
  const link::PrintReport report = printing_.print(receipt, [&]() -> Status {
    // On the disk before the first byte: a restart that finds it so does not print it again.
    receipt.state = HeldReceipt::State::sending;
    if (Status written = folder_.write(receipt.id, encodeHeld(receipt)); !written) {
      // Back to waiting, since nothing was sent: the last branch below then keeps the receipt for
      // a later round.
      receipt.state = HeldReceipt::State::waiting;
      return Error{"Bekleyen fiş diske yazılamadı (" + written.error().message +
                   "); yazdırılmadı."};
    }
    if (!receipt.key.empty() && options_.keyed != nullptr) {
      if (Status noted = options_.keyed->noteSending(receipt.key); !noted) return noted;
    }
    return {};
  });
  std::lock_guard lock(mutex_);
  // Looked up again by id: hold() may have grown the vector while the lock was free, which makes
  // older iterators invalid.
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.receipt.id == receipt.id; });
  if (it == entries_.end()) return report;
  it->printing = false;
  if (report.printed()) {
    const keyed::KeyedAnswer reply = printing_.replyOf(report);
    endKey(receipt.key, reply.status, reply.body);
    options_.log("bekleyen fiş yazdırıldı (" + receipt.printer + "): " + receipt.firstLine);
    // Last in this branch, because it erases the entry that `it` points to.
    removeLocked(receipt.id);
  } else if (receipt.state == HeldReceipt::State::sending) {
    // Its bytes went out and it did not print as it should: only the paper knows now.
    receipt.state = HeldReceipt::State::unknown;
    receipt.why = report.message;
    (void)folder_.write(receipt.id, encodeHeld(receipt));
    it->receipt = receipt;
    const keyed::KeyedAnswer reply = printing_.replyOf(report);
    endKey(receipt.key, reply.status, reply.body);
    options_.log("bekleyen fiş yazdırılamadı (" + receipt.printer + "): " + report.message);
  } else {
    // Changed in memory only; the file keeps the reason it was written with.
    it->receipt.why = report.message.empty() ? it->receipt.why : report.message;
  }
  return report;
}

// Prints in whatever state the receipt is, without asking the printer's status first. Nothing
// comes back for an id that is not held.
std::optional<link::PrintReport> HeldReceipts::printNow(const std::string& id) {
  HeldReceipt receipt;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.receipt.id == id; });
    if (it == entries_.end()) return std::nullopt;
    if (it->printing) {
      return link::PrintReport{link::JobOutcome::busy,
                               "Bu fiş şu anda yazdırılıyor: " + it->receipt.printer, std::nullopt};
    }
    // Set under the same lock as the test above, so two callers cannot both take the receipt.
    it->printing = true;
    receipt = it->receipt;
  }
  return printEntry(std::move(receipt));
}

bool HeldReceipts::discard(const std::string& id) {
  std::string key;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.receipt.id == id; });
    if (it == entries_.end() || it->printing) return false;
    // Copied out, as the entry is gone by the time the key gets its final answer.
    key = it->receipt.key;
    options_.log("bekleyen fiş silindi (" + it->receipt.printer + "): " + it->receipt.firstLine);
    removeLocked(id);
  }
  endKey(key, 410, errorBody("Bekleyen fiş silindi; yazdırılmadı."));
  return true;
}

// Works in two steps: under the lock it drops expired receipts and picks the printers that are
// due, then without it asks and prints, so that hold() and list() need not wait for a printer.
void HeldReceipts::tick() {
  const std::int64_t now = options_.now();
  const Clock::TimePoint at = options_.clock->now();
  std::vector<std::string> due;
  {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    // Past their time: dropped unprinted, whatever their state.
    for (auto it = entries_.begin(); it != entries_.end();) {
      // One being printed stays even past its time, as printEntry still has to settle it.
      if (it->printing || now <= it->receipt.until) {
        ++it;
        continue;
      }
      // A copy, because the erase below destroys the entry while its key and printer are still
      // needed.
      const HeldReceipt r = it->receipt;
      options_.log("bekleyen fişin süresi doldu, yazdırılmadı (" + r.printer + "): " + r.firstLine);
      (void)folder_.remove(r.id);
      it = entries_.erase(it);
      if (!r.key.empty() && options_.keyed != nullptr) {
        options_.keyed->noteReply(
            r.key, 410, errorBody("Fişin bekleme süresi doldu; yazdırılmadı: " + r.printer));
      }
    }
    // Each printer with a receipt waiting, once, when it is due.
    std::set<std::string> seen;
    for (const Entry& e : entries_) {
      const std::string& printer = e.receipt.printer;
      // The order of the tests matters: a printer is marked as seen only by a receipt that waits,
      // so an unknown one in front does not hide a waiting one behind it.
      if (!waits(e.receipt) || e.printing || !seen.insert(printer).second) continue;
      const auto every = printing_.reachedDirectly(printer) ? options_.times.directEvery
                                                            : options_.times.spoolerEvery;
      auto asked = askedAt_.find(printer);
      // With an interval of 10 s, a printer asked at 100 s is passed over at 105 s and due at 110
      // s.
      if (asked != askedAt_.end() && at - asked->second < every) continue;
      askedAt_[printer] = at;
      due.push_back(printer);
    }
  }
  for (const std::string& printer : due) {
    const auto status = printing_.statusNow(printer);
    // A printer without a status to give is tried all the same; only one that says it cannot print
    // is passed over.
    if (status && !printer::printable(*status)) continue;
    // Its receipts in the order held, while it goes on printing them.
    for (;;) {
      HeldReceipt next;
      {
        std::lock_guard lock(mutex_);
        // Searched afresh each time, since receipts may have come or gone while the last one
        // printed.
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
          return e.receipt.printer == printer && waits(e.receipt) && !e.printing;
        });
        if (it == entries_.end() || paused_) break;
        it->printing = true;
        next = it->receipt;
      }
      // A receipt that was not sent is still waiting, so going on would pick the same one again
      // without end.
      if (!printEntry(std::move(next)).printed()) break;
    }
  }
}

// Comes back once no receipt is being printed, those started by printNow included. The rounds stay
// off until resumeRounds().
void HeldReceipts::pauseRounds() {
  std::unique_lock lock(mutex_);
  paused_ = true;
  while (std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.printing; })) {
    // The end of a print does not notify changed_, so the flags are looked at again after a round
    // at the latest.
    changed_.wait_for(lock, options_.times.round);
  }
}

void HeldReceipts::resumeRounds() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void HeldReceipts::run(std::stop_token stop) {
  std::stop_callback wake(stop, [this] { changed_.notify_all(); });
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mutex_);
      // An entry in any state keeps the rounds going, as even an unknown one has a time that runs
      // out.
      changed_.wait(lock, [&] { return stop.stop_requested() || !entries_.empty(); });
    }
    if (stop.stop_requested()) return;
    tick();
    std::unique_lock lock(mutex_);
    // Only a stop ends this wait early; a receipt held meanwhile waits for the rest of the round.
    changed_.wait_for(lock, options_.times.round, [&] { return stop.stop_requested(); });
  }
}

}  // namespace dravok::print::held
