#include "agent/instance/instance_control.h"

#include "agent/http/serving/server.h"
#include "common/json/json_codec.h"

namespace dravok::instance {

namespace {
struct PingReply {
  std::string version;
};
}  // namespace

}  // namespace dravok::instance

template <>
struct dravok::JsonRecord<dravok::instance::PingReply> {
  static constexpr auto fields =
      std::make_tuple(jsonField("version", &dravok::instance::PingReply::version));
};

namespace dravok::instance {

InstanceControl::InstanceControl(Processes& processes, Clock& clock, AgentAddress address,
                                 InstanceLimits limits)
    : processes_(processes), clock_(clock), address_(std::move(address)), limits_(limits) {}

std::string InstanceControl::runningVersion() {
  const auto answer = callAgent(address_, {"GET", "/ping", "", ""}, limits_.version);
  if (!answer) return "";
  // The status is not looked at: any agent that answers is there.
  PingReply reply;
  if (!decodeJson(answer->body, reply) || reply.version.empty()) return "?";
  return reply.version;
}

bool InstanceControl::portFree() {
  // The listener closes again when the result goes out of scope.
  return http::serving::Server::bind(address_.host, address_.port).ok();
}

bool InstanceControl::waitPortFree(std::chrono::milliseconds limit) {
  const auto deadline = clock_.now() + limit;
  while (clock_.now() < deadline) {
    if (portFree()) return true;
    clock_.sleep(limits_.poll);
  }
  return portFree();
}

bool InstanceControl::stopRunning() {
  if (portFree()) return true;
  const auto answer =
      callAgent(address_, {"POST", "/quit", "application/json", "{}"}, limits_.quit);
  if (answer && waitPortFree(limits_.leave)) return true;
  killOtherAgents();
  return waitPortFree(limits_.forced);
}

void InstanceControl::killOtherAgents() {
  const std::string self = "PID ne " + std::to_string(processes_.currentProcessId());
  for (const char* image : kAgentImageNames) {
    (void)processes_.runSystemTool("taskkill", {"/F", "/FI", self, "/IM", image});
  }
}

void InstanceControl::ensureAgentRunning(const std::string& ownPath) {
  if (!runningVersion().empty() || ownPath.empty()) return;
  (void)processes_.start(ownPath, {"--sessiz"});
}

}  // namespace dravok::instance
