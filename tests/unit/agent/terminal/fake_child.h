#pragma once
// A scripted child process for the supervisor's unit tests: every call is recorded in one list
// shared by all children of a launcher ("start pos-kopru servis", "write#0 ...", "closeInput#0",
// "waitExit#0 3000", "kill#0"), and the script decides per written line what the child does.
// Failures are armed in the launcher's `failures`: "start", and "write", counted over all its
// children (a failed write is recorded as "write failed#0").

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/terminal/child_process.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::testing {

struct FakeAnswer {
  std::optional<std::string> output;  // bytes the child writes back
  bool endOutput = false;             // then it ends (its output closes)
};

// Hands out at most size bytes of the first pending piece, as a pipe read may; 0 when none
// is pending.
inline std::size_t takeOutput(std::deque<std::string>& pieces, char* buffer, std::size_t size) {
  if (pieces.empty()) return 0;
  std::string& front = pieces.front();
  const std::size_t n = std::min(size, front.size());
  front.copy(buffer, n);
  front.erase(0, n);
  if (front.empty()) pieces.pop_front();
  return n;
}

// Child number (from 0, in start order) and the line written to it.
using FakeScript = std::function<FakeAnswer(int child, const std::string& line)>;

// What a launcher and its children share, held by each since a supervisor may keep a child
// beyond its launcher: the calls and the armed failures.
struct FakeRecord {
  FakeFailures failures;
  std::mutex mutex;
  std::vector<std::string> calls;
  void add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

class FakeChild final : public terminal::ChildProcess {
 public:
  // endedAtStart: it ends as soon as it starts, as a broken bridge program does.
  FakeChild(int id, std::shared_ptr<FakeRecord> record, FakeScript script, bool endsOnClose,
            bool endedAtStart = false)
      : id_(id),
        record_(std::move(record)),
        script_(std::move(script)),
        endsOnClose_(endsOnClose),
        ended_(endedAtStart) {}

  Status write(std::string_view bytes) override {
    const std::string line(bytes);
    if (auto failure = record_->failures.record("write")) {
      record_->add(tag("write failed"));
      return *failure;
    }
    const FakeAnswer answer = script_(id_, line);
    record_->add(tag("write") + " " + line);
    std::lock_guard lock(mutex_);
    if (answer.output) output_.push_back(*answer.output);
    if (answer.endOutput) ended_ = true;
    changed_.notify_all();
    return {};
  }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !output_.empty() || ended_; });
    return takeOutput(output_, buffer, size);
  }

  void closeInput() override {
    record_->add(tag("closeInput"));
    if (endsOnClose_) end();
  }

  bool waitExit(std::chrono::milliseconds limit) override {
    record_->add(tag("waitExit") + " " + std::to_string(limit.count()));
    std::lock_guard lock(mutex_);
    return ended_;
  }

  void kill() override {
    record_->add(tag("kill"));
    end();
  }

  // It ends by itself (a crash): its output closes.
  void crash() {
    record_->add(tag("crash"));
    end();
  }

 private:
  std::string tag(const char* what) const { return std::string(what) + "#" + std::to_string(id_); }
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  const int id_;
  std::shared_ptr<FakeRecord> record_;
  FakeScript script_;
  const bool endsOnClose_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> output_;
  bool ended_ = false;
};

class FakeLauncher final : public terminal::ProcessLauncher {
 public:
  explicit FakeLauncher(FakeScript script) : script_(std::move(script)) {}

  Result<std::shared_ptr<terminal::ChildProcess>> start(
      const std::string& exe, const std::vector<std::string>& args) override {
    std::string call = "start " + exe;
    for (const auto& a : args) call += " " + a;
    record->add(call);
    if (auto failure = failures.record("start")) return *failure;
    auto child = std::make_shared<FakeChild>(started++, record, script_, endsOnClose, endsAtOnce);
    {
      std::lock_guard lock(childrenMutex_);
      children_.push_back(child);
    }
    return std::shared_ptr<terminal::ChildProcess>(child);
  }

  // The child started n-th (from 0); it must have been started.
  std::shared_ptr<FakeChild> child(std::size_t n) {
    std::lock_guard lock(childrenMutex_);
    return children_.at(n);
  }

  std::vector<std::string> calls() { return record->snapshot(); }

  std::shared_ptr<FakeRecord> record = std::make_shared<FakeRecord>();
  FakeFailures& failures = record->failures;
  bool endsOnClose = true;  // children end politely when their input closes
  // Children started while it is set end as soon as they start; may be changed while they start.
  std::atomic<bool> endsAtOnce{false};
  std::atomic<int> started{0};

 private:
  FakeScript script_;
  std::mutex childrenMutex_;
  std::vector<std::shared_ptr<FakeChild>> children_;
};

}  // namespace dravok::testing
