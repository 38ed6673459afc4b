#pragma once
// The agent's own counters, which the routes add to as they answer; "/metrics" writes them with
// the values sampled at each scrape (see metrics.h).

#include "agent/core/metrics.h"

namespace dravok::core {

struct AgentMetrics {
  ValueFamily httpRequests{ValueFamily::Kind::counter,
                           "nimbrel_http_requests_total",
                           "HTTP requests answered, by route and status.",
                           {"route", "status"}};
  Histogram httpDuration{
      "nimbrel_http_request_duration_seconds",
      "Time from a request's head to its answer, by route.",
      {"route"},
      {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60}};
  ValueFamily receipts{ValueFamily::Kind::counter,
                       "nimbrel_receipts_total",
                       "Receipts asked for, by printer and outcome (printed, refused, busy, "
                       "failed, untold, held).",
                       {"printer", "outcome"}};
  ValueFamily scaleReads{ValueFamily::Kind::counter,
                         "nimbrel_scale_reads_total",
                         "Scale reads, by outcome (ok, failed, refused).",
                         {"outcome"}};
  ValueFamily terminalRequests{ValueFamily::Kind::counter,
                               "nimbrel_terminal_requests_total",
                               "Requests for the fiscal register, by action and outcome.",
                               {"action", "outcome"}};
};

// The one set of the running agent.
AgentMetrics& agentMetrics();

}  // namespace dravok::core
