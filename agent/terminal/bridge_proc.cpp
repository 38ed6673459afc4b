#include "agent/terminal/bridge_proc.h"

#include <condition_variable>
#include <optional>
#include <thread>

#include "agent/terminal/json_object.h"
#include "common/json/json_codec.h"

namespace dravok::terminal {

namespace bj = boost::json;

namespace {

// Hands one read result from the reader task to the caller. The task never waits on it, so it
// ends by itself even when the caller gave up.
class ReplySlot {
 public:
  void put(Result<std::string> line) {
    {
      std::lock_guard lock(mutex_);
      line_.emplace(std::move(line));
    }
    ready_.notify_one();
  }

  std::optional<Result<std::string>> waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [this] { return line_.has_value(); });
    return std::move(line_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Result<std::string>> line_;
};

// As a log line prints it: text unchanged, a missing value as <nil>, anything else as JSON.
std::string logText(const bj::object& reply, std::string_view key) {
  const bj::value* v = reply.if_contains(key);
  if (v == nullptr || v->is_null()) return "<nil>";
  if (v->is_string()) return std::string(v->get_string());
  return encodeJson(*v);
}

bool asksRestart(const bj::object& reply) {
  const bj::value* v = reply.if_contains("restart");
  return v != nullptr && v->is_bool() && v->get_bool();
}

}  // namespace

BridgeProc::BridgeProc(BridgeProcOptions options) : options_(std::move(options)) {}

BridgeProc::~BridgeProc() {
  stop();
}

bool BridgeProc::inTime(std::chrono::milliseconds timeout, TimePoint replyBy) {
  if (replyBy == TimePoint::max()) return true;
  return std::chrono::steady_clock::now() + timeout + kReplyMargin <= replyBy;
}

Result<bj::object> BridgeProc::call(const std::string& exe, const bj::object& request,
                                    std::chrono::milliseconds timeout, TimePoint replyBy) {
  if (closing_) return Error{std::string(kBridgeClosing)};
  std::unique_lock lock(mutex_, std::defer_lock);
  if (replyBy == TimePoint::max()) {
    lock.lock();
  } else if (!lock.try_lock_until(replyBy - timeout - kReplyMargin)) {
    // Its turn would come too late for its reply to be written: the register work must not
    // happen unanswered.
    return Error{std::string(kStartTooLate)};
  }
  if (closing_) return Error{std::string(kBridgeClosing)};
  if (!inTime(timeout, replyBy)) return Error{std::string(kStartTooLate)};
  const std::string line = encodeJson(request) + "\n";

  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!child_ || exe_ != exe) {
      stopLocked();
      if (Status started = startLocked(exe); !started) return started.error();
    }
    if (!child_->write(line)) {
      stopLocked();
      continue;
    }

    auto slot = std::make_shared<ReplySlot>();
    std::thread([reader = reader_, slot] { slot->put(reader->readLine()); }).detach();
    std::optional<Result<std::string>> read = slot->waitFor(timeout);
    if (!read) {
      // Stopping the child ends its output, and with it the abandoned reader task.
      stopLocked();
      return Error{"yazarkasa zamanında yanıt vermedi; bağlantı yeniden kurulacak"};
    }
    if (!*read) {
      stopLocked();
      return Error{"köprü yanıt vermedi: " + read->error().message};
    }

    const std::string_view text = trimLineSpace(**read);
    std::optional<bj::object> reply = parseObject(text);
    if (!reply) {
      // A reply that could not be read may still be followed by the real one; a fresh child
      // makes sure that it is never taken for the next request's.
      stopLocked();
      return Error{"köprü yanıtı okunamadı: " + std::string(text)};
    }

    if (!asksRestart(*reply)) return std::move(*reply);
    // The bridge could not reach the register and is ending itself.
    stopLocked();
    if (attempt == 0 && (closing_ || !inTime(timeout + kRetryPause, replyBy))) {
      options_.log("yazarkasa bağlantısı kurulamadı (" + logText(*reply, "message") +
                   "); ikinci deneme zamanında yanıtlanamayacağı için yapılmadı");
      reply->erase("restart");
      return std::move(*reply);
    }
    if (attempt == 0) {
      options_.log("yazarkasa bağlantısı kurulamadı (" + logText(*reply, "message") +
                   "); köprü yeniden başlatılıyor");
      options_.clock->sleep(kRetryPause);
      continue;
    }
    reply->erase("restart");
    return std::move(*reply);
  }
  return Error{"köprü başlatılamadı"};
}

void BridgeProc::stop() {
  std::lock_guard lock(mutex_);
  stopLocked();
}

void BridgeProc::close() {
  // Set before waiting for the lock, so that calls queued behind a running one are refused.
  closing_ = true;
  stop();
}

Status BridgeProc::startLocked(const std::string& exe) {
  auto child = options_.launcher->start(exe, {"servis"});
  if (!child) return child.error();
  child_ = std::move(*child);
  reader_ = std::make_shared<LineReader>(child_);
  exe_ = exe;
  return {};
}

void BridgeProc::stopLocked() {
  if (child_) {
    child_->closeInput();
    if (!child_->waitExit(options_.stopGrace)) child_->kill();
  }
  child_.reset();
  reader_.reset();
  exe_.clear();
}

}  // namespace dravok::terminal
