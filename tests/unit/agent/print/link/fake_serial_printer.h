#pragma once
// A receipt printer on a serial port for the tests, on the serial port fake: it takes in what the
// agent writes, in the order written, and answers each status request (DLE EOT n) with the byte
// its state gives, or not at all; it can stop taking bytes (a line that flow control holds for
// good). Reads, and writes that go out not at all, move the test's clock by the time-outs the
// port has, as a real port takes that long.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/print/link/direct_printers.h"
#include "agent/print/link/printer_link.h"
#include "tests/unit/agent/serial/fake_serial.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::print::link::testing {

using SerialAnswers = std::map<int, std::optional<std::uint8_t>>;

class FakeSerialPrinter {
 public:
  explicit FakeSerialPrinter(dravok::testing::FakeClock& clock) : clock_(clock) {
    port.onRead = [this] {
      clock_.advance(std::chrono::milliseconds(port.timeouts.ReadTotalTimeoutConstant));
    };
    port.takes = [this](std::string_view data) { return take(data); };
    port.onWrite = [this](const std::string& taken) { answer(taken); };
  }
  FakeSerialPrinter(const FakeSerialPrinter&) = delete;
  FakeSerialPrinter& operator=(const FakeSerialPrinter&) = delete;

  serial::FakeSerialPorts port;  // what the agent's side of the line sees
  // The answers to DLE EOT 1, 2 and 4 (ready unless set); nothing for one it does not answer.
  SerialAnswers answers{{1, 0x12}, {2, 0x12}, {4, 0x12}};
  // What it answers once it has taken in receipt bytes: a fault during the receipt.
  std::optional<SerialAnswers> answersAfterReceipt;
  // Receipt bytes it takes in before it holds the line for good.
  std::size_t takesAtMost = std::numeric_limits<std::size_t>::max();

  // The serial printer `name` on this fake's port, reached as the agent reaches one.
  DirectPrinter printer(std::string name, serial::LineSettings line = {.port = "COM4"}) {
    std::string place = line.port;
    return {std::move(name), PrinterKind::serial, std::move(place),
            serialWay(port, std::move(line), clock_)};
  }

  // The receipt bytes it took in, status requests left out.
  std::string received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static bool isRequests(std::string_view bytes) {
    if (bytes.empty() || bytes.size() % 3 != 0) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      if (bytes[i] != 0x10 || bytes[i + 1] != 0x04) return false;
    }
    return true;
  }

  // How much of a write goes out: all of a status request; of a receipt what it still takes.
  // A write that goes out not at all lasts the port's whole write time-out.
  std::size_t take(std::string_view data) {
    std::size_t taken = data.size();
    if (!isRequests(data)) {
      std::lock_guard lock(mutex_);
      taken = std::min(data.size(), takesAtMost - std::min(takesAtMost, receiptTaken_));
      receiptTaken_ += taken;
    }
    if (taken == 0) {
      const auto& t = port.timeouts;
      clock_.advance(std::chrono::milliseconds(t.WriteTotalTimeoutConstant +
                                               t.WriteTotalTimeoutMultiplier * data.size()));
    }
    return taken;
  }

  void answer(const std::string& taken) {
    std::vector<std::uint8_t> replies;
    {
      std::lock_guard lock(mutex_);
      if (!isRequests(taken)) {
        received_ += taken;
        return;
      }
      const SerialAnswers& now =
          !received_.empty() && answersAfterReceipt ? *answersAfterReceipt : answers;
      for (std::size_t i = 0; i < taken.size(); i += 3) {
        const int n = taken[i + 2];
        requests_.push_back("DLE EOT " + std::to_string(n));
        const auto found = now.find(n);
        if (found != now.end() && found->second) replies.push_back(*found->second);
      }
    }
    for (const std::uint8_t byte : replies) port.queue(std::string(1, static_cast<char>(byte)));
  }

  dravok::testing::FakeClock& clock_;
  mutable std::mutex mutex_;
  std::string received_;
  std::vector<std::string> requests_;
  std::size_t receiptTaken_ = 0;
};

}  // namespace dravok::print::link::testing
