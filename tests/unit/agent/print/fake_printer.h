#pragma once
// A network receipt printer for the tests: it answers each status request (DLE EOT n) with the
// byte its state gives, or not at all, or one read late, or with garbage; takes the job's bytes;
// and fails where a printer or the network would. Every connection it takes is counted, with
// how many were open at once.

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/print/printer_link.h"

namespace dravok::print::testing {

struct FakePrinterState {
  // The answer to DLE EOT 1, 2 and 4; nothing for a request it does not answer.
  std::map<int, std::optional<std::uint8_t>> answers{{1, 0x12}, {2, 0x12}, {4, 0x12}};
  // What it answers once the receipt's bytes have arrived: a fault during the receipt.
  std::optional<std::map<int, std::optional<std::uint8_t>>> answersAfterReceipt;
  std::set<int> late;    // these requests' answers come one read after their request's
  bool refuses = false;  // the connection is refused
  std::size_t cutAfter = std::numeric_limits<std::size_t>::max();  // the link breaks there
  std::chrono::milliseconds slowJob{0};  // the job's write takes this long (real time)
};

class FakePrinter final : public PrinterConnector {
 public:
  FakePrinterState state;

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

  Result<std::unique_ptr<PrinterLink>> connect(const NetworkAddress&,
                                               std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    if (state.refuses) return Error{"Connection refused"};
    ++connections_;
    mostAtOnce_ = std::max(mostAtOnce_, ++open_);
    return std::unique_ptr<PrinterLink>(std::make_unique<Link>(*this));
  }

 private:
  class Link final : public PrinterLink {
   public:
    explicit Link(FakePrinter& printer) : printer_(printer) {}
    ~Link() override {
      std::lock_guard lock(printer_.mutex_);
      --printer_.open_;
    }

    Status write(std::string_view bytes, std::chrono::milliseconds) override {
      std::unique_lock lock(printer_.mutex_);
      if (broken_) return Error{"Broken pipe"};
      if (bytes.size() == 3 && bytes[0] == 0x10 && bytes[1] == 0x04) {
        const int n = bytes[2];
        printer_.requests_.push_back("DLE EOT " + std::to_string(n));
        const auto& answers = receiptSeen_ && printer_.state.answersAfterReceipt
                                  ? *printer_.state.answersAfterReceipt
                                  : printer_.state.answers;
        const auto found = answers.find(n);
        if (found != answers.end() && found->second) {
          (printer_.state.late.count(n) ? late_ : pending_)
              .push_back(static_cast<char>(*found->second));
        }
        return {};
      }
      const auto slow = printer_.state.slowJob;
      lock.unlock();
      if (slow.count() > 0) std::this_thread::sleep_for(slow);
      lock.lock();
      const std::size_t room = printer_.state.cutAfter - std::min(printer_.state.cutAfter, taken_);
      printer_.received_.append(bytes.substr(0, room));
      taken_ += std::min(room, bytes.size());
      receiptSeen_ = true;
      if (bytes.size() > room) {
        broken_ = true;
        return Error{"Connection reset by peer"};
      }
      return {};
    }

    Result<std::string> read(std::size_t most, std::chrono::milliseconds) override {
      std::lock_guard lock(printer_.mutex_);
      if (broken_) return Error{"Connection reset by peer"};
      std::string out;
      while (!pending_.empty() && out.size() < most) {
        out.push_back(pending_.front());
        pending_.pop_front();
      }
      // What was late arrives for the next read.
      pending_.insert(pending_.end(), late_.begin(), late_.end());
      late_.clear();
      return out;
    }

   private:
    FakePrinter& printer_;
    std::deque<char> pending_;
    std::deque<char> late_;
    std::size_t taken_ = 0;
    bool receiptSeen_ = false;
    bool broken_ = false;
  };

  mutable std::mutex mutex_;
  std::string received_;
  std::vector<std::string> requests_;
  int connections_ = 0;
  int open_ = 0;
  int mostAtOnce_ = 0;
};

}  // namespace dravok::print::testing
