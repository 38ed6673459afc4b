#pragma once
// What monitoring knows of the way to the fiscal register: how the last request for it ended,
// whether the register answered then, and the last error; and the count of requests by action
// and outcome. Noted by the terminal routes as each request ends.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace dravok::terminal {

struct RegisterLinkState {
  bool asked = false;                    // a request has gone to the bridge since the agent started
  bool connected = false;                // the register answered the last one that says
  std::optional<std::string> lastError;  // the last request's failure, in Turkish; none: it went
};

class RegisterLink {
 public:
  // One request's end: its action, its outcome as counted ("paid", "failed", "error",
  // "bridge_failed", "refused", ...), what the bridge said of the connection, and its error.
  void note(const std::string& action, const std::string& outcome, std::optional<bool> connected,
            std::optional<std::string> error);
  RegisterLinkState state() const;

  // A keyed request (a sale, a register-changing command) is with the bridge from `keyedBegan`
  // until its `keyedEnded`; its journal line may not be on the disk yet meanwhile.
  void keyedBegan();
  void keyedEnded();
  std::size_t keyedUnderWay() const;
  // Called after each keyed request's end (the journal has its end now); none: nothing is.
  void onKeyedEnd(std::function<void()> call);

 private:
  mutable std::mutex mutex_;
  RegisterLinkState state_;
  std::size_t keyedUnderWay_ = 0;
  std::function<void()> onKeyedEnd_;
};

// The running agent's one.
RegisterLink& registerLink();

}  // namespace dravok::terminal
