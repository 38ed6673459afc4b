#pragma once
// The HTTP client side of talking to a running agent: one request on a fresh connection, with
// one deadline over connecting, sending and reading the whole reply.

#include <chrono>
#include <string>

#include "agent/core/agent_address.h"
#include "common/result.h"
#include "common/version.h"

namespace dravok::instance {

struct AgentAddress {
  std::string host = core::kAgentHost;
  unsigned short port = core::kAgentPort;
};

struct AgentCall {
  std::string method;       // "GET", "POST"
  std::string target;       // "/ping"
  std::string contentType;  // no Content-Type header when empty
  std::string body;
};

struct AgentAnswer {
  unsigned status = 0;
  std::string body;
};

// Sends the call with only Host (and, for a body, Content-Type and Content-Length) as headers:
// no Origin, so the agent's origin guard lets it through. Fails when nothing listens, the reply
// is not HTTP or is larger than 1 MiB, or the deadline passes first.
Result<AgentAnswer> callAgent(const AgentAddress& address, const AgentCall& call,
                              std::chrono::milliseconds limit);

}  // namespace dravok::instance
