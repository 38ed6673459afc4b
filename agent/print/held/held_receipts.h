#pragma once
// Receipts refused because their printer could not print them then, kept on the disk and
// printed by themselves, in the order held, as soon as their printer can; never after their
// time, never twice. A printer with receipts waiting is asked how it is every so often (a
// printer reached directly every 2 s, a spooler queue every 10 s), once for all its receipts,
// and not at all while none waits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "agent/print/held/held_folder.h"
#include "agent/print/held/held_receipt.h"
#include "agent/print/keyed/keyed_prints.h"
#include "agent/print/link/print_report.h"
#include "agent/printer/printer_status.h"
#include "common/clock.h"
#include "common/result.h"

namespace dravok::print::held {

// What held receipts need of the printers.
class HeldPrinting {
 public:
  virtual ~HeldPrinting() = default;
  // A printer reached directly (network, serial) is asked often; a spooler queue seldom.
  virtual bool reachedDirectly(const std::string& printer) = 0;
  // How it is now; nothing when it tells nothing of itself.
  virtual std::optional<printer::PrinterStatus> statusNow(const std::string& printer) = 0;
  // The receipt, all its copies, as "/print" sends them (a spooler queue asked first);
  // beforeFirstByte runs right before its first byte goes out, and an error keeps them back.
  virtual link::PrintReport print(const HeldReceipt& receipt,
                                  std::function<Status()> beforeFirstByte) = 0;
  // The reply a keyed request gets for this outcome.
  virtual keyed::KeyedAnswer replyOf(const link::PrintReport& report) = 0;
};

struct HeldTimes {
  std::chrono::milliseconds directEvery{2000};
  std::chrono::milliseconds spoolerEvery{10000};
  std::chrono::milliseconds round{250};  // how often the thread looks while receipts wait
};

// What a held receipt shows of itself (its bytes left out).
struct HeldSummary {
  std::string id, printer, why, firstLine;
  std::int64_t since = 0, until = 0;
  HeldReceipt::State state = HeldReceipt::State::waiting;
};

class HeldReceipts {
 public:
  struct Options {
    std::function<std::int64_t()> now;  // seconds since 1970 (UTC)
    Clock* clock = &systemClock();      // the rounds' waits
    std::function<void(std::string_view)> log = [](std::string_view) {};
    HeldTimes times = {};
    keyed::KeyedPrints* keyed = nullptr;  // the keys of the receipts held under one
  };

  HeldReceipts(HeldFolder& folder, HeldPrinting& printing, Options options);

  // The folder's receipts, in the order held; a file that is no receipt is left alone and told.
  void load();

  // Kept for `seconds` from now, with its id, since and until set; an error (the folder cannot
  // take it) keeps nothing.
  Result<HeldReceipt> hold(HeldReceipt receipt, std::int64_t seconds);
  std::vector<HeldSummary> list();
  // The same without waiting: while a receipt is being written, the list as last seen.
  std::vector<HeldSummary> glance();
  std::size_t count();
  // Whether one is printing this moment (a round's or a request's).
  bool printing();
  // While paused no round prints or drops anything (another copy of the agent, started on trial,
  // takes the receipts over from the disk); returns once none is printing.
  void pauseRounds();
  void resumeRounds();

  // Prints one now: its report; nothing when there is none of that id.
  std::optional<link::PrintReport> printNow(const std::string& id);
  // Dropped unprinted; false when there is none of that id, or it is printing this moment.
  bool discard(const std::string& id);

  // One round: what is past its time is dropped, the printers whose receipts wait are asked
  // (when due), and those that can print get their receipts in the order held.
  void tick();
  // Rounds on the caller's thread until stopped, waiting without a round while nothing waits.
  void run(std::stop_token stop);

 private:
  struct Entry {
    HeldReceipt receipt;
    bool printing = false;  // a round or a request prints it this moment
  };
  // Prints one entry that is marked printing; with the lock not held.
  link::PrintReport printEntry(HeldReceipt receipt);
  void removeLocked(const std::string& id);
  // The summaries of entries_, kept as the last seen too; with the lock held.
  std::vector<HeldSummary> summariesLocked();
  void endKey(const std::string& key, unsigned status, const std::string& body);

  HeldFolder& folder_;
  HeldPrinting& printing_;
  Options options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;                       // in the order held
  std::map<std::string, Clock::TimePoint> askedAt_;  // printer → when it was last asked
  std::uint64_t nextId_ = 0;
  std::mutex seenMutex_;  // guards lastSeen_
  std::vector<HeldSummary> lastSeen_;
  bool paused_ = false;
};

}  // namespace dravok::print::held
