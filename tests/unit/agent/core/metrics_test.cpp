#include "agent/core/metrics.h"

#include <gtest/gtest.h>

namespace dravok::core {
namespace {

TEST(Metrics, FamiliesAreWrittenInTheTextFormatWithTheirLabelsEscaped) {
  ValueFamily requests(ValueFamily::Kind::counter, "t_requests_total", "Requests.\nBy route.",
                       {"route", "status"});
  requests.add({"/print", "200"});
  requests.add({"/print", "200"}, 2);
  requests.add({"/a\"b\\c\nd", "404"});
  ValueFamily ready(ValueFamily::Kind::gauge, "t_ready", "Ready.", {});
  Histogram took("t_seconds", "Time.", {"route"}, {0.001, 0.5, 1});
  took.observe({"/print"}, 0.0005);
  took.observe({"/print"}, 0.75);
  took.observe({"/print"}, 7);
  SampledFamily memory(ValueFamily::Kind::gauge, "t_memory_bytes", "Memory.", {}, [] {
    return SampledFamily::Sample{{{}, 123456789.0}};
  });
  MetricRegistry registry;
  registry.add(requests);
  registry.add(ready);
  registry.add(took);
  registry.add(memory);
  EXPECT_EQ(registry.text(),
            "# HELP t_requests_total Requests.\\nBy route.\n"
            "# TYPE t_requests_total counter\n"
            "t_requests_total{route=\"/a\\\"b\\\\c\\nd\",status=\"404\"} 1\n"
            "t_requests_total{route=\"/print\",status=\"200\"} 3\n"
            "# HELP t_ready Ready.\n# TYPE t_ready gauge\nt_ready 0\n"
            "# HELP t_seconds Time.\n# TYPE t_seconds histogram\n"
            "t_seconds_bucket{route=\"/print\",le=\"0.001\"} 1\n"
            "t_seconds_bucket{route=\"/print\",le=\"0.5\"} 1\n"
            "t_seconds_bucket{route=\"/print\",le=\"1\"} 2\n"
            "t_seconds_bucket{route=\"/print\",le=\"+Inf\"} 3\n"
            "t_seconds_sum{route=\"/print\"} 7.7505\n"
            "t_seconds_count{route=\"/print\"} 3\n"
            "# HELP t_memory_bytes Memory.\n# TYPE t_memory_bytes gauge\n"
            "t_memory_bytes 123456789\n");
  EXPECT_EQ(requests.value({"/print", "200"}), 3);
  EXPECT_EQ(took.count({"/print"}), 3u);
}

TEST(Metrics, NumbersAreWrittenAsThePrometheusParserReadsThem) {
  EXPECT_EQ(metricNumber(0), "0");
  EXPECT_EQ(metricNumber(42), "42");
  EXPECT_EQ(metricNumber(0.25), "0.25");
  EXPECT_EQ(metricNumber(1e20), "1e+20");
  EXPECT_EQ(metricNumber(1.0 / 0.0), "+Inf");
}

}  // namespace
}  // namespace dravok::core
