#pragma once
// Counters, gauges and histograms with labels, written in the Prometheus text exposition format
// (version 0.0.4) for "/metrics". Every family's label values are bounded by its owner (routes,
// configured printers, outcomes): nothing a caller sends becomes a label.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dravok::core {

using Labels = std::vector<std::string>;

class MetricFamily {
 public:
  virtual ~MetricFamily() = default;
  // Its HELP and TYPE lines and one line per sample.
  virtual void write(std::string& out) const = 0;
};

// A value per label set that only grows (kind "counter") or is set (kind "gauge").
class ValueFamily final : public MetricFamily {
 public:
  enum class Kind { counter, gauge };
  ValueFamily(Kind kind, std::string name, std::string help, std::vector<std::string> labels);

  void add(const Labels& values, double by = 1);
  void set(const Labels& values, double value);
  double value(const Labels& values) const;
  void write(std::string& out) const override;

 private:
  Kind kind_;
  std::string name_, help_;
  std::vector<std::string> labels_;
  mutable std::mutex mutex_;
  std::map<Labels, double> values_;
};

// Observations counted into buckets of upper bounds, with their sum and count.
class Histogram final : public MetricFamily {
 public:
  Histogram(std::string name, std::string help, std::vector<std::string> labels,
            std::vector<double> bounds);

  void observe(const Labels& values, double value);
  // The observations of a label set (tests).
  std::uint64_t count(const Labels& values) const;
  void write(std::string& out) const override;

 private:
  struct Series {
    std::vector<std::uint64_t> buckets;  // per bound, not cumulative
    std::uint64_t count = 0;
    double sum = 0;
  };
  std::string name_, help_;
  std::vector<std::string> labels_;
  std::vector<double> bounds_;
  mutable std::mutex mutex_;
  std::map<Labels, Series> series_;
};

// Values read at each scrape from whoever holds them (a process's memory, a journal's open keys).
class SampledFamily final : public MetricFamily {
 public:
  using Sample = std::vector<std::pair<Labels, double>>;
  SampledFamily(ValueFamily::Kind kind, std::string name, std::string help,
                std::vector<std::string> labels, std::function<Sample()> sample);
  void write(std::string& out) const override;

 private:
  ValueFamily::Kind kind_;
  std::string name_, help_;
  std::vector<std::string> labels_;
  std::function<Sample()> sample_;
};

class MetricRegistry {
 public:
  // Kept by reference: the family outlives the registry's use of it.
  void add(const MetricFamily& family);
  // Every family, in the order added.
  std::string text() const;

 private:
  mutable std::mutex mutex_;
  std::vector<const MetricFamily*> families_;
};

// A sample's value as the format writes it: whole numbers without a fraction.
std::string metricNumber(double value);

}  // namespace dravok::core
