#include "agent/core/metrics.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace dravok::core {

namespace {

std::string escapedLabel(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string escapedHelp(const std::string& help) {
  std::string out;
  for (const char c : help) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// {a="1",b="2"}, with `extra` (such as le="0.5") last; "" without any.
std::string labelText(const std::vector<std::string>& names, const Labels& values,
                      const std::string& extra = "") {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (!out.empty()) out += ',';
    out += names[i] + "=\"" + escapedLabel(values[i]) + "\"";
  }
  if (!extra.empty()) {
    if (!out.empty()) out += ',';
    out += extra;
  }
  return out.empty() ? out : "{" + out + "}";
}

void header(std::string& out, const std::string& name, const std::string& help, const char* type) {
  out += "# HELP " + name + " " + escapedHelp(help) + "\n# TYPE " + name + " " + type + "\n";
}

const char* typeName(ValueFamily::Kind kind) {
  return kind == ValueFamily::Kind::counter ? "counter" : "gauge";
}

}  // namespace

std::string metricNumber(double value) {
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (std::isnan(value)) return "NaN";
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

ValueFamily::ValueFamily(Kind kind, std::string name, std::string help,
                         std::vector<std::string> labels)
    : kind_(kind), name_(std::move(name)), help_(std::move(help)), labels_(std::move(labels)) {}

void ValueFamily::add(const Labels& values, double by) {
  std::lock_guard lock(mutex_);
  values_[values] += by;
}

void ValueFamily::set(const Labels& values, double value) {
  std::lock_guard lock(mutex_);
  values_[values] = value;
}

double ValueFamily::value(const Labels& values) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(values);
  return it == values_.end() ? 0 : it->second;
}

void ValueFamily::write(std::string& out) const {
  header(out, name_, help_, typeName(kind_));
  std::lock_guard lock(mutex_);
  // A family without labels has its one sample from the start.
  if (values_.empty() && labels_.empty()) out += name_ + " 0\n";
  for (const auto& [labels, value] : values_) {
    out += name_ + labelText(labels_, labels) + " " + metricNumber(value) + "\n";
  }
}

Histogram::Histogram(std::string name, std::string help, std::vector<std::string> labels,
                     std::vector<double> bounds)
    : name_(std::move(name)),
      help_(std::move(help)),
      labels_(std::move(labels)),
      bounds_(std::move(bounds)) {}

void Histogram::observe(const Labels& values, double value) {
  std::lock_guard lock(mutex_);
  Series& s = series_[values];
  if (s.buckets.empty()) s.buckets.assign(bounds_.size(), 0);
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    if (value <= bounds_[i]) {
      ++s.buckets[i];
      break;
    }
  }
  ++s.count;
  s.sum += value;
}

std::uint64_t Histogram::count(const Labels& values) const {
  std::lock_guard lock(mutex_);
  const auto it = series_.find(values);
  return it == series_.end() ? 0 : it->second.count;
}

void Histogram::write(std::string& out) const {
  header(out, name_, help_, "histogram");
  std::lock_guard lock(mutex_);
  for (const auto& [labels, s] : series_) {
    std::uint64_t below = 0;
    for (std::size_t i = 0; i < bounds_.size(); ++i) {
      below += s.buckets[i];
      out += name_ + "_bucket" +
             labelText(labels_, labels, "le=\"" + metricNumber(bounds_[i]) + "\"") + " " +
             std::to_string(below) + "\n";
    }
    out += name_ + "_bucket" + labelText(labels_, labels, "le=\"+Inf\"") + " " +
           std::to_string(s.count) + "\n";
    out += name_ + "_sum" + labelText(labels_, labels) + " " + metricNumber(s.sum) + "\n";
    out += name_ + "_count" + labelText(labels_, labels) + " " + std::to_string(s.count) + "\n";
  }
}

SampledFamily::SampledFamily(ValueFamily::Kind kind, std::string name, std::string help,
                             std::vector<std::string> labels, std::function<Sample()> sample)
    : kind_(kind),
      name_(std::move(name)),
      help_(std::move(help)),
      labels_(std::move(labels)),
      sample_(std::move(sample)) {}

void SampledFamily::write(std::string& out) const {
  header(out, name_, help_, typeName(kind_));
  for (const auto& [labels, value] : sample_()) {
    out += name_ + labelText(labels_, labels) + " " + metricNumber(value) + "\n";
  }
}

void MetricRegistry::add(const MetricFamily& family) {
  std::lock_guard lock(mutex_);
  families_.push_back(&family);
}

std::string MetricRegistry::text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const MetricFamily* family : families_) family->write(out);
  return out;
}

}  // namespace dravok::core
