#pragma once
// Dealing with the agent that may already run: it is known only by its listening port, asked
// over its own HTTP API ("/ping", "/quit") and, as a last resort, ended by the system's
// taskkill. Nothing here shows a message or writes the log.

#include <chrono>
#include <string>

#include "agent/instance/agent_client.h"
#include "agent/instance/processes.h"
#include "common/clock.h"
#include "common/files/file_names.h"

namespace dravok::instance {

// What the install steps need of a running agent.
class RunningAgent {
 public:
  virtual ~RunningAgent() = default;
  // The running agent's version: "" when none answers, "?" when one answers without a usable
  // version.
  virtual std::string runningVersion() = 0;
  // Whether no agent holds the port any more after asking it, then forcing it, to end.
  virtual bool stopRunning() = 0;
};

struct InstanceLimits {
  std::chrono::milliseconds version{1500};  // the whole "/ping" exchange
  std::chrono::milliseconds quit{2000};     // the whole "/quit" exchange
  std::chrono::milliseconds leave{4000};    // for the agent to free the port after "/quit"
  std::chrono::milliseconds forced{5000};   // for the port to come free after taskkill
  std::chrono::milliseconds poll{200};      // between two port checks
};

// Image names of agent processes, in the order taskkill ends them.
inline constexpr const char* kAgentImageNames[] = {kInstalledExeName, "dravok.exe"};

class InstanceControl : public RunningAgent {
 public:
  InstanceControl(Processes& processes, Clock& clock, AgentAddress address = {},
                  InstanceLimits limits = {});

  std::string runningVersion() override;
  bool stopRunning() override;

  // Whether the agent port can be bound right now, with the agent's own exclusive bind.
  bool portFree();
  // Whether the port came free before the limit; polls every `poll`, and checks once more at
  // the end.
  bool waitPortFree(std::chrono::milliseconds limit);
  // Ends by force every process of the agent image names but the calling one, each taskkill
  // run waited for before the next.
  void killOtherAgents();
  // Starts `ownPath` with "--sessiz" (not waited for) when no agent answers; does nothing when
  // the path is empty or the start fails.
  void ensureAgentRunning(const std::string& ownPath);

 private:
  Processes& processes_;
  Clock& clock_;
  AgentAddress address_;
  InstanceLimits limits_;
};

}  // namespace dravok::instance
