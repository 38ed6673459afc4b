#include "agent/terminal/bridge_child.h"

#include "agent/terminal/line_reader.h"

namespace dravok::terminal {

Result<std::unique_ptr<BridgeChild>> BridgeChild::start(ProcessLauncher& launcher,
                                                        const std::string& exe,
                                                        std::function<void()> onEnded) {
  auto process = launcher.start(exe, {"servis"});
  if (!process) return process.error();
  return std::make_unique<BridgeChild>(std::move(*process), std::move(onEnded));
}

BridgeChild::BridgeChild(std::shared_ptr<ChildProcess> process, std::function<void()> onEnded)
    : process_(std::move(process)),
      onEnded_(std::move(onEnded)),
      reader_([this] { readLines(); }) {}

bool BridgeChild::ended() {
  std::lock_guard lock(mutex_);
  return !lines_.empty() && !lines_.back();
}

BridgeChild::~BridgeChild() {
  stop(std::chrono::milliseconds(0));
}

void BridgeChild::readLines() {
  LineReader reader(process_);
  for (;;) {
    Result<std::string> line = reader.readLine();
    const bool ended = !line;
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    arrived_.notify_one();
    if (ended) {
      if (onEnded_) onEnded_();
      return;
    }
  }
}

std::optional<Result<std::string>> BridgeChild::readLine(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, limit, [this] { return !lines_.empty(); })) return std::nullopt;
  Result<std::string> line = std::move(lines_.front());
  // An error stays: every later read gets it too.
  if (line) lines_.pop_front();
  return line;
}

void BridgeChild::stop(std::chrono::milliseconds grace) {
  if (stopped_) return;
  stopped_ = true;
  process_->closeInput();
  if (!process_->waitExit(grace)) process_->kill();
  // Its output has ended with it, and so has the reader.
  reader_.join();
}

}  // namespace dravok::terminal
