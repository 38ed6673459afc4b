#pragma once
// One running bridge child: its input, and its output read line by line by a thread of its own,
// the only reader of that pipe, which ends with the child's output and is joined when the child
// is stopped.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "agent/terminal/child_process.h"
#include "common/result.h"

namespace dravok::terminal {

class BridgeChild {
 public:
  // Starts exe with the single argument "servis". `onEnded` is called, from the reader, once
  // its output has ended (it exited, was stopped or crashed).
  static Result<std::unique_ptr<BridgeChild>> start(ProcessLauncher& launcher,
                                                    const std::string& exe,
                                                    std::function<void()> onEnded = {});
  explicit BridgeChild(std::shared_ptr<ChildProcess> process, std::function<void()> onEnded = {});
  // Stops it at once if it still runs.
  ~BridgeChild();
  BridgeChild(const BridgeChild&) = delete;
  BridgeChild& operator=(const BridgeChild&) = delete;

  Status write(std::string_view bytes) { return process_->write(bytes); }
  // The next line it writes, up to its line feed, waiting at most `limit`: nothing when none
  // came in time, an error once its output ended or failed (what came before is dropped).
  std::optional<Result<std::string>> readLine(std::chrono::milliseconds limit);
  // Closes its input (the polite request to end), gives it `grace`, kills it if it stays, and
  // waits for the reader.
  void stop(std::chrono::milliseconds grace);
  // Whether its output has ended: it will answer nothing more.
  bool ended();

 private:
  void readLines();

  std::shared_ptr<ChildProcess> process_;
  std::function<void()> onEnded_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Result<std::string>> lines_;  // read and not yet taken; an error is the last
  std::thread reader_;
  bool stopped_ = false;
};

}  // namespace dravok::terminal
