#pragma once
// A network receipt printer for the tests. It takes in what the agent writes in the order
// written, at once or at a rate of its own measured on a clock, and answers each status request
// (DLE EOT n) when it has taken it in: with the byte its state gives, not at all, late, twice,
// or with garbage, and may hold an answer while its last one is unacknowledged (Nagle). It
// fails where a printer or the network would. Every connection it takes is counted, with how
// many were open at once.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/print/link/direct_printers.h"
#include "agent/print/link/printer_link.h"
#include "common/clock.h"

namespace dravok::print::link::testing {

using Answers = std::map<int, std::optional<std::uint8_t>>;

struct FakePrinterState {
  // The answer to DLE EOT 1, 2 and 4; nothing for a request it does not answer.
  Answers answers{{1, 0x12}, {2, 0x12}, {4, 0x12}};
  // What it answers once it has taken in receipt bytes: a fault during the receipt.
  std::optional<Answers> answersAfterReceipt;
  // The answers to these requests come this long after the request was taken in.
  std::map<int, std::chrono::milliseconds> lateBy;
  bool answersTwice = false;                                       // every answer comes twice
  bool refuses = false;                                            // the connection is refused
  std::size_t cutAfter = std::numeric_limits<std::size_t>::max();  // the link breaks there
  std::chrono::milliseconds slowJob{0};  // a receipt's write takes this long (real time)
  std::function<void()> duringReceipt;   // called while a receipt is written, without the lock
  // Bytes it takes in per second of the clock; 0 takes everything at once.
  std::size_t takesPerSecond = 0;
  // It takes in nothing beyond this many bytes of the connection (a printer that stopped).
  std::size_t stopsAt = std::numeric_limits<std::size_t>::max();
  // Its network stack sends an answer alone and holds the next ones until the agent's side
  // acknowledges it (Nagle's rule, each answer sent by itself): the agent's next write carries
  // that acknowledgement, else its system sends one on its own `acknowledgementDelay` later (a
  // delayed ACK: up to 200 ms on Windows, 40 ms on Linux).
  bool holdsAnswersUntilAcknowledged = false;
  std::chrono::milliseconds acknowledgementDelay{200};
};

class FakePrinter final : public PrinterConnector {
 public:
  explicit FakePrinter(Clock& clock = systemClock()) : clock_(clock) {}

  FakePrinterState state;

  // The receipt bytes written to it, status requests left out.
  std::string received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }
  int mostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
  }
  // The answers that waited for the agent's system to acknowledge on its own.
  int answersHeldForAcknowledgement() const {
    std::lock_guard lock(mutex_);
    return heldForAcknowledgement_;
  }

  Result<std::unique_ptr<PrinterLink>> connect(std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    if (state.refuses) return Error{"Connection refused"};
    ++connections_;
    mostAtOnce_ = std::max(mostAtOnce_, ++open_);
    return std::unique_ptr<PrinterLink>(std::make_unique<Link>(*this));
  }

 private:
  // What its system buffers hold before a write has to wait for it to take bytes in.
  static constexpr std::size_t kBuffered = 64 * 1024;

  class Link final : public PrinterLink {
   public:
    explicit Link(FakePrinter& printer) : printer_(printer), lastTick_(printer.clock_.now()) {}
    ~Link() override {
      std::lock_guard lock(printer_.mutex_);
      --printer_.open_;
    }

    bool questionsInTurn() const override { return true; }

    Status write(std::string_view bytes, std::chrono::milliseconds stall) override {
      std::unique_lock lock(printer_.mutex_);
      if (broken_) return Error{"Broken pipe"};
      // The write carries the acknowledgement of every answer sent before it.
      if (unacknowledgedSince_) acknowledge(printer_.clock_.now());
      const bool asking = bytes.size() % 3 == 0 && !bytes.empty() && isRequests(bytes);
      if (!asking) {
        const auto slow = printer_.state.slowJob;
        const auto during = printer_.state.duringReceipt;
        lock.unlock();
        if (slow.count() > 0) std::this_thread::sleep_for(slow);
        if (during) during();
        lock.lock();
      }
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (asking && i % 3 == 0) {
          const int n = bytes[i + 2];
          printer_.requests_.push_back("DLE EOT " + std::to_string(n));
          questions_.push_back({written_.size() + i + 3, n});
        }
      }
      if (!asking) {
        const std::size_t room =
            printer_.state.cutAfter - std::min(printer_.state.cutAfter, receiptBytes_);
        printer_.received_.append(bytes.substr(0, room));
        receiptBytes_ += std::min(room, bytes.size());
        receiptStarts_.push_back(written_.size());
        if (bytes.size() > room) {
          written_.append(bytes.substr(0, room));
          broken_ = true;
          return Error{"Connection reset by peer"};
        }
      }
      written_.append(bytes);
      // The system buffers what the printer has not taken in, up to their size.
      while (written_.size() - taken() > kBuffered) {
        const auto wait = timeToTake(written_.size() - kBuffered);
        if (!wait || *wait > stall) {
          lock.unlock();
          printer_.clock_.sleep(stall);
          broken_ = true;
          return Error{"Connection timed out"};
        }
        lock.unlock();
        printer_.clock_.sleep(*wait);
        lock.lock();
      }
      return {};
    }

    Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) override {
      std::unique_lock lock(printer_.mutex_);
      if (broken_) return Error{"Connection reset by peer"};
      auto out = due(most);
      if (!out.empty() || limit.count() <= 0) return out;
      // Nothing yet: wait for the next answer, or the limit.
      const auto next = nextAnswerIn();
      const auto wait = next ? std::min(*next, limit) : limit;
      lock.unlock();
      printer_.clock_.sleep(wait);
      lock.lock();
      return due(most);
    }

   private:
    struct Question {
      std::size_t end;  // the offset just after it in the connection's bytes
      int n;
    };
    struct Pending {
      Clock::TimePoint at;
      std::uint8_t byte;
      std::size_t number;  // in the order made
    };

    static bool isRequests(std::string_view bytes) {
      for (std::size_t i = 0; i < bytes.size(); i += 3) {
        if (bytes[i] != 0x10 || bytes[i + 1] != 0x04) return false;
      }
      return true;
    }

    // How much of the connection's bytes it has taken in by now; answers the questions among
    // them as it goes.
    std::size_t taken() {
      const auto now = printer_.clock_.now();
      const auto& s = printer_.state;
      std::size_t limit = std::min(written_.size(), s.stopsAt);
      if (s.takesPerSecond > 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(now - lastTick_);
        credit_ += static_cast<double>(s.takesPerSecond) * spent.count() / 1e6;
        const auto more = static_cast<std::size_t>(credit_);
        limit = std::min(limit, taken_ + more);
        credit_ -= static_cast<double>(limit - taken_);
        if (limit == std::min(written_.size(), s.stopsAt)) credit_ = 0;  // idle: no credit
      }
      lastTick_ = now;
      takeTo(limit, now);
      return taken_;
    }

    void takeTo(std::size_t limit, Clock::TimePoint now) {
      while (next_ < questions_.size() && questions_[next_].end <= limit) {
        const Question& q = questions_[next_++];
        const bool afterReceipt = std::any_of(receiptStarts_.begin(), receiptStarts_.end(),
                                              [&](std::size_t at) { return at < q.end; });
        const auto& s = printer_.state;
        const Answers& answers =
            afterReceipt && s.answersAfterReceipt ? *s.answersAfterReceipt : s.answers;
        const auto found = answers.find(q.n);
        if (found == answers.end() || !found->second) continue;
        const auto late = s.lateBy.count(q.n) ? s.lateBy.at(q.n) : std::chrono::milliseconds(0);
        for (int k = 0; k < (s.answersTwice ? 2 : 1); ++k) {
          pending_.push_back({now + late, *found->second, made_++});
        }
      }
      taken_ = limit;
    }

    // The clock time it takes to have taken in everything up to `offset`; nothing when it never
    // will.
    std::optional<std::chrono::milliseconds> timeToTake(std::size_t offset) {
      const auto& s = printer_.state;
      if (offset > s.stopsAt) return std::nullopt;
      if (offset <= taken_) return std::chrono::milliseconds(0);
      if (s.takesPerSecond == 0) return std::chrono::milliseconds(0);
      const double seconds = static_cast<double>(offset - taken_) / s.takesPerSecond;
      return std::chrono::milliseconds(static_cast<long long>(seconds * 1000) + 1);
    }

    std::string due(std::size_t most) {
      (void)taken();
      std::sort(pending_.begin(), pending_.end(),
                [](const Pending& a, const Pending& b) { return a.at < b.at; });
      const auto now = printer_.clock_.now();
      const bool nagle = printer_.state.holdsAnswersUntilAcknowledged;
      bool onItsOwn = false;  // the agent's system acknowledged by itself at last
      if (nagle && unacknowledgedSince_ && now >= *heldUntil()) {
        acknowledge(*heldUntil());
        onItsOwn = true;
      }
      if (nagle && unacknowledgedSince_) return {};
      std::string out;
      while (!pending_.empty() && pending_.front().at <= now && out.size() < most) {
        // Once acknowledged, the answers it held then go in one piece; else an answer goes
        // alone.
        const Pending& next = pending_.front();
        const bool held =
            acknowledged_ && next.number < acknowledged_->upTo && next.at <= acknowledged_->at;
        if (nagle && !out.empty() && !held) break;
        if (onItsOwn && held) ++printer_.heldForAcknowledgement_;
        out.push_back(static_cast<char>(next.byte));
        pending_.erase(pending_.begin());
      }
      if (nagle && !out.empty()) {
        unacknowledgedSince_ = now;
        acknowledged_.reset();
      }
      return out;
    }

    void acknowledge(Clock::TimePoint at) {
      unacknowledgedSince_.reset();
      acknowledged_ = Acknowledgement{at, made_};
    }

    // While an answer is unacknowledged: when the agent's system acknowledges it by itself.
    std::optional<Clock::TimePoint> heldUntil() const {
      if (!printer_.state.holdsAnswersUntilAcknowledged || !unacknowledgedSince_) return {};
      return *unacknowledgedSince_ + printer_.state.acknowledgementDelay;
    }

    // How long until the next answer comes: one already on its way, or the next question's
    // once it has been taken in.
    std::optional<std::chrono::milliseconds> nextAnswerIn() {
      const auto now = printer_.clock_.now();
      std::optional<std::chrono::milliseconds> soonest;
      for (const Pending& p : pending_) {
        const auto in = std::chrono::ceil<std::chrono::milliseconds>(p.at - now);
        if (!soonest || in < *soonest) soonest = in;
      }
      if (next_ < questions_.size()) {
        if (auto in = timeToTake(questions_[next_].end); in && (!soonest || *in < *soonest)) {
          soonest = *in;
        }
      }
      if (const auto held = heldUntil(); held && soonest) {
        soonest = std::max(*soonest, std::chrono::ceil<std::chrono::milliseconds>(*held - now));
      }
      return soonest;
    }

    FakePrinter& printer_;
    std::string written_;  // every byte the agent wrote on this connection
    std::vector<Question> questions_;
    std::vector<std::size_t> receiptStarts_;
    std::size_t next_ = 0;  // the first question not taken in yet
    std::size_t taken_ = 0;
    std::size_t receiptBytes_ = 0;
    double credit_ = 0;
    Clock::TimePoint lastTick_;
    std::vector<Pending> pending_;
    struct Acknowledgement {
      Clock::TimePoint at;
      std::size_t upTo;  // the answers made before it
    };
    std::optional<Clock::TimePoint> unacknowledgedSince_;  // the last answer sent, unacknowledged
    std::optional<Acknowledgement> acknowledged_;          // since the last answer went
    std::size_t made_ = 0;
    bool broken_ = false;
  };

  Clock& clock_;
  mutable std::mutex mutex_;
  std::string received_;
  std::vector<std::string> requests_;
  int connections_ = 0;
  int open_ = 0;
  int mostAtOnce_ = 0;
  int heldForAcknowledgement_ = 0;
};

// A network printer of this name reached through a fake the test keeps (and outlives it).
inline DirectPrinter networkPrinter(std::string name, PrinterConnector& way,
                                    std::string place = "192.168.1.50:9100") {
  return {std::move(name), PrinterKind::network, std::move(place),
          std::shared_ptr<PrinterConnector>(std::shared_ptr<void>(), &way)};
}

}  // namespace dravok::print::link::testing
