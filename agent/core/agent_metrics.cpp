#include "agent/core/agent_metrics.h"

namespace dravok::core {

AgentMetrics& agentMetrics() {
  static AgentMetrics metrics;
  return metrics;
}

}  // namespace dravok::core
