/*
 * Tracks which requests are being served and when the last one began or ended, and can refuse new
 * ones. The hook wraps a route's handler with a Counted object that marks the request's start and
 * end; quietFor and inService read the result. Paths on the quiet list are neither counted nor
 * refused by the gate. The shared state is guarded by mutex_.
 */
#include "agent/http/activity.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "agent/http/json_reply.h"
#include "common/scope_exit.h"

namespace dravok::http {

RequestActivity::RequestActivity(std::vector<std::string> quiet, Clock& clock)
    : quiet_(std::move(quiet)), clock_(clock), last_(clock.now()) {}

bool RequestActivity::counts(const std::string& path) const {
  return std::find(quiet_.begin(), quiet_.end(), path) == quiet_.end();
}

void RequestActivity::began(const std::string& path) {
  std::lock_guard lock(mutex_);
  serving_.emplace(path, 0);
  last_ = clock_.now();
}

void RequestActivity::ended(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (auto found = serving_.find(path); found != serving_.end()) serving_.erase(found);
  // Quiet time runs from the end of a request, not its start: one that ends at 90 s gives 10 s of
  // quiet at 100 s.
  last_ = clock_.now();
}

// One counted request, ended once: when its handler returns, or when the connection lets go of
// it without running it (it dropped before the body came).
class RequestActivity::Counted {
 public:
  Counted(RequestActivity& activity, std::string path)
      : activity_(activity), path_(std::move(path)) {}
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { end(); }
  void end() {
    // Both the handler's return and the destructor come here; exchange lets only the first
    // through, so the request is not taken off twice.
    if (!ended_.exchange(true)) activity_.ended(path_);
  }

 private:
  // A reference, so the RequestActivity must outlive every wrapped handler.
  RequestActivity& activity_;
  std::string path_;
  std::atomic<bool> ended_{false};
};

RouteHook RequestActivity::hook() {
  return [this](const Request& request, Route& route) -> std::optional<Reply> {
    const std::string path = request.path;
    if (!counts(path)) return std::nullopt;
    {
      // This lock is released before began, which takes mutex_ itself.
      std::lock_guard lock(mutex_);
      if (closed_) {
        Reply refused;
        writeJSON(refused, 503, JsonMap().set("error", kGateClosed).set("ok", false));
        return refused;
      }
    }
    // Counted from the head on: a request whose body is still coming is under way.
    began(path);
    // Shared, so copies of the handler hold one Counted; if none ever runs, destroying the last
    // copy ends the request.
    auto counted = std::make_shared<Counted>(*this, path);
    route.handler = [inner = std::move(route.handler), counted](Request& rq, Reply& rp) {
      // Ends the count even when inner throws.
      const ScopeExit end([&counted] { counted->end(); });
      inner(rq, rp);
    };
    return std::nullopt;
  };
}

std::vector<std::string> RequestActivity::inService() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, unused] : serving_) paths.push_back(path);
  return paths;
}

std::chrono::steady_clock::duration RequestActivity::quietFor() {
  std::lock_guard lock(mutex_);
  // Any request still being served means no quiet at all, however long ago it began.
  return serving_.empty() ? clock_.now() - last_ : std::chrono::steady_clock::duration::zero();
}

std::vector<std::string> RequestActivity::closeGate() {
  std::lock_guard lock(mutex_);
  // Closing does not stop requests under way; their paths are returned so the caller knows what is
  // still running.
  closed_ = true;
  std::vector<std::string> paths;
  for (const auto& [path, unused] : serving_) paths.push_back(path);
  return paths;
}

void RequestActivity::openGate() {
  std::lock_guard lock(mutex_);
  closed_ = false;
}

}  // namespace dravok::http
