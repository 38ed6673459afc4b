#pragma once
// A serial port and serial map that record every call and fail the calls a test arms in
// `failures`, by the name they are recorded under ("open", "getState", "setState", "read",
// "write"). A write takes all of its bytes unless `takes` says otherwise.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/serial/serial_ports.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::serial {

class FakeSerialPorts : public SerialPorts {
 public:
  // What the port does.
  testing::FakeFailures failures;
  Dcb current;                          // what getState reports
  std::deque<std::string> replies;      // each read takes the next one (at most the asked size)
  std::function<std::string()> stream;  // when the queue is empty: what one read gets, else an
                                        // empty read (a read time-out)
  std::function<void(const std::string& written)> onWrite;  // e.g. queue the scale's answer
  // How many bytes of a write go out (a line held by flow control takes fewer, or none);
  // onWrite sees only those.
  std::function<std::size_t(std::string_view data)> takes;
  std::function<void()> onRead, onClose;
  std::function<void()> onOpen;  // after an open that succeeded
  // Consulted by open and read before anything else: an error fails the call (a device that
  // has gone away).
  std::function<std::optional<Error>()> fault;
  // Consulted by write after `failures`: an error fails the call (a handle that a pulled
  // adapter left refusing every write).
  std::function<std::optional<Error>()> writeFault;

  // What was asked of it.
  std::vector<std::string> calls;
  std::vector<std::string> writes;
  std::string path;
  Dcb written{};
  CommTimeouts timeouts{};
  std::uint32_t purgeFlags = 0;
  std::vector<std::size_t> readSizes;
  std::atomic<int> openNow = 0, mostOpen = 0;

  // The serial map: nothing when absent; values as (status, device name, data), a status other
  // than 0 being what reading that value answers (e.g. ERROR_MORE_DATA for oversized data).
  bool hasMap = true;
  struct Value {
    long status;
    std::u16string device;
    std::u16string data;
  };
  std::vector<Value> values;
  int keysOpen = 0;

  FakeSerialPorts() {
    current.BaudRate = 1200;
    current.Flags = 0xFFFFFFFF;
    current.XonLim = 2048;
    current.XoffLim = 512;
    current.ByteSize = 5;
    current.Parity = 4;
    current.StopBits = 1;
    current.XonChar = 0x11;
    current.XoffChar = 0x13;
    current.ErrorChar = '?';
    current.EofChar = 0x1A;
    current.EvtChar = '!';
  }

  Result<SerialHandle> open(const std::string& p) override {
    std::lock_guard lock(mutex_);
    calls.push_back("open");
    path = p;
    if (auto failure = failures.record("open")) return *failure;
    if (fault) {
      if (auto failure = fault()) return *failure;
    }
    ++openNow;
    mostOpen = std::max(mostOpen.load(), openNow.load());
    if (onOpen) onOpen();
    return SerialHandle{42};
  }
  Status getState(SerialHandle h, Dcb& state) override {
    std::lock_guard lock(mutex_);
    calls.push_back("getState");
    check(h);
    const auto failure = failures.record("getState");
    if (state.DCBlength != 28) return Error{"DCBlength " + std::to_string(state.DCBlength)};
    if (failure) return *failure;
    state = current;
    state.DCBlength = 28;
    return {};
  }
  Status setState(SerialHandle h, const Dcb& state) override {
    std::lock_guard lock(mutex_);
    calls.push_back("setState");
    check(h);
    written = state;
    if (auto failure = failures.record("setState")) return *failure;
    return {};
  }
  void setTimeouts(SerialHandle h, const CommTimeouts& t) override {
    std::lock_guard lock(mutex_);
    calls.push_back("setTimeouts");
    check(h);
    timeouts = t;
  }
  void purge(SerialHandle h, std::uint32_t flags) override {
    std::lock_guard lock(mutex_);
    calls.push_back("purge");
    check(h);
    purgeFlags = flags;
  }
  Result<std::size_t> read(SerialHandle h, char* buffer, std::size_t size) override {
    if (onRead) onRead();
    bool empty;
    {
      std::lock_guard lock(mutex_);
      empty = replies.empty();
    }
    // Asked only while nothing is queued, so that what it gives is never dropped.
    std::string streamed = stream && empty ? stream() : std::string();
    std::lock_guard lock(mutex_);
    if (!streamed.empty()) replies.push_back(std::move(streamed));
    calls.push_back("read");
    check(h);
    readSizes.push_back(size);
    if (auto failure = failures.record("read")) return *failure;
    if (fault) {
      if (auto failure = fault()) return *failure;
    }
    if (replies.empty()) return std::size_t{0};
    std::string& next = replies.front();
    const std::size_t n = std::min(size, next.size());
    std::memcpy(buffer, next.data(), n);
    next.erase(0, n);
    if (next.empty()) replies.pop_front();
    return n;
  }
  Result<std::size_t> write(SerialHandle h, std::string_view data) override {
    std::function<void(const std::string&)> hook;
    std::function<std::size_t(std::string_view)> taking;
    {
      std::lock_guard lock(mutex_);
      calls.push_back("write");
      check(h);
      writes.emplace_back(data);
      if (auto failure = failures.record("write")) return *failure;
      if (writeFault) {
        if (auto failure = writeFault()) return *failure;
      }
      hook = onWrite;
      taking = takes;
    }
    const std::size_t taken = taking ? std::min(taking(data), data.size()) : data.size();
    if (hook && (taken > 0 || data.empty())) hook(std::string(data.substr(0, taken)));
    return taken;
  }
  void close(SerialHandle h) override {
    if (onClose) onClose();
    std::lock_guard lock(mutex_);
    calls.push_back("close");
    check(h);
    --openNow;
  }

  std::optional<RegistryKey> openSerialMap() override {
    std::lock_guard lock(mutex_);
    calls.push_back("openSerialMap");
    if (failures.record("openSerialMap") || !hasMap) return std::nullopt;
    ++keysOpen;
    return RegistryKey{7};
  }
  long enumValue(RegistryKey key, std::uint32_t index, std::u16string& name,
                 SerialMapData& data) override {
    std::lock_guard lock(mutex_);
    calls.push_back("enumValue " + std::to_string(index));
    const auto failure = failures.record("enumValue");
    if (key != 7) return 6;  // ERROR_INVALID_HANDLE
    if (failure) return static_cast<long>(failure->code);
    // The caller hands fresh buffers every time.
    if (!name.empty() || std::any_of(data.begin(), data.end(), [](char16_t c) { return c; })) {
      return 87;
    }
    if (index >= values.size()) return 259;  // ERROR_NO_MORE_ITEMS
    const Value& v = values[index];
    if (v.status != 0) return v.status;
    name = v.device;
    std::copy_n(v.data.begin(), std::min(v.data.size(), data.size()), data.begin());
    return 0;
  }
  void closeKey(RegistryKey key) override {
    std::lock_guard lock(mutex_);
    calls.push_back("closeKey");
    if (key == 7) --keysOpen;
  }

  void queue(std::string reply) {
    std::lock_guard lock(mutex_);
    replies.push_back(std::move(reply));
  }

 private:
  void check(SerialHandle h) {
    if (h != 42) calls.push_back("wrong handle");
  }

  std::mutex mutex_;
};

}  // namespace dravok::serial
