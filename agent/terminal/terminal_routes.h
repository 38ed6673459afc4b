#pragma once
// "/terminal", "/terminal/test" and "/terminal/cmd": the web application's requests, stamped with
// their "action", passed to the bridge, and the bridge's reply returned with "ok" set to true.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "agent/core/logger.h"
#include "agent/http/router.h"
#include "agent/terminal/log_hook.h"
#include "agent/terminal/register_link.h"
#include "agent/terminal/terminal_bridge.h"
#include "common/clock.h"

namespace dravok::terminal {

enum class TerminalKind { sale, test, cmd };

struct TerminalContext {
  TerminalBridge* bridge = nullptr;
  std::string appDir;             // where the bridge program lies
  Clock* clock = &systemClock();  // the pause after a stop before pairing anew
  LogHook log = core::logLine;
  // Waits until the bridge files are written (the agent writes them beside serving); none: they
  // are there.
  std::function<void()> awaitFiles;
  // Where each request's end is noted for monitoring; none: nowhere.
  RegisterLink* link = nullptr;
};

inline constexpr std::size_t kTerminalBodyLimit = 1 << 20;
inline constexpr std::chrono::seconds kTerminalTimeout{175};
// After "pair" stops the bridge, the register gets this long before a fresh bridge pairs anew.
inline constexpr std::chrono::milliseconds kPairPause{1500};

http::Handler terminalHandler(TerminalKind kind, std::shared_ptr<const TerminalContext> context);

void addTerminalRoutes(http::Router& router, TerminalContext context);
void addTerminalRoutes(http::Router& router, TerminalBridge& bridge, const std::string& appDir,
                       std::function<void()> awaitFiles = {}, RegisterLink* link = nullptr);

}  // namespace dravok::terminal
