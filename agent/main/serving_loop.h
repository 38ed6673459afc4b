#pragma once
// The agent's serving, which an update's switch can pause (the port handed to a new copy on
// trial) and resume (the new copy did not come up): the same front served again on a listener
// bound anew.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "agent/http/route.h"
#include "agent/http/serving/server.h"
#include "common/clock.h"
#include "common/result.h"

namespace dravok {

class ServingLoop {
 public:
  ServingLoop(std::unique_ptr<http::serving::Server> server, std::string host, unsigned short port,
              Clock& clock = systemClock());

  // Serves until serving ends for good (it failed, or the port could not be bound again after
  // a pause); between pause() and resume() it waits. Returns why it ended.
  Error run(const http::HeadPhase& front, const http::serving::ServeOptions& options);
  // From another thread while run() serves: no more serving; returns once the port is free.
  void pause();
  // After pause(): the port bound anew (tried for up to half a minute) and served; whether it
  // was.
  bool resume();
  // While serving: run() ends.
  void end();

 private:
  enum class State { serving, pausing, paused, resuming, ended };

  std::unique_ptr<http::serving::Server> server_;
  std::string host_;
  unsigned short port_;
  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::serving;
};

}  // namespace dravok
