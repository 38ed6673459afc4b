/*
 * Holds behind one mutex what monitoring reads about the register and how many keyed requests are
 * in progress. Readers get copies, so no reference to guarded data leaves the lock.
 */
#include "agent/terminal/register_link.h"

#include "agent/core/agent_metrics.h"

namespace dravok::terminal {

void RegisterLink::note(const std::string& action, const std::string& outcome,
                        std::optional<bool> connected, std::optional<std::string> error) {
  core::agentMetrics().terminalRequests.add({action, outcome});
  std::lock_guard lock(mutex_);
  state_.asked = true;
  // An end that says nothing of the connection keeps the earlier value, while lastError is
  // replaced each time, so a success clears it.
  if (connected) state_.connected = *connected;
  state_.lastError = std::move(error);
}

RegisterLinkState RegisterLink::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void RegisterLink::keyedBegan() {
  std::lock_guard lock(mutex_);
  ++keyedUnderWay_;
}

void RegisterLink::keyedEnded() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    if (keyedUnderWay_ > 0) --keyedUnderWay_;
    call = onKeyedEnd_;
  }
  // Runs a copy after the lock is released: the mutex is not recursive, so a callback reading
  // keyedUnderWay() under it would deadlock.
  if (call) call();
}

std::size_t RegisterLink::keyedUnderWay() const {
  std::lock_guard lock(mutex_);
  return keyedUnderWay_;
}

void RegisterLink::onKeyedEnd(std::function<void()> call) {
  std::lock_guard lock(mutex_);
  onKeyedEnd_ = std::move(call);
}

RegisterLink& registerLink() {
  static RegisterLink link;
  return link;
}

}  // namespace dravok::terminal
