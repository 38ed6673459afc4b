#include "bridge-program/console/line_probe.h"

#include <algorithm>
#include <array>

#include "bridge-program/console/technician.h"
#include "bridge-program/session/parse_int.h"

namespace dravok::kopru {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::string_view kOneLira = "000000000100";
constexpr std::size_t kMaxListed = 20;

// The six fields of a sale line; bit i of a mask selects the i-th.
constexpr std::array<Pair, 6> kBase{{
    {"DepartmentId", "1"},
    {"ItemName", "DENEME"},
    {"Amount", kOneLira},
    {"Quantity", "1000"},
    {"UnitPrice", kOneLira},
    {"TaxRate", "20"},
}};

constexpr Pair kProcessOne{"ProcessType", "1"};

ProbeVariant fullLineWith(std::string_view field, std::string_view value) {
  ProbeVariant v{kProcessOne};
  for (const Pair& p : kBase) v.emplace_back(p.first, p.first == field ? value : p.second);
  return v;
}

std::vector<ProbeVariant> makeVariants() {
  std::vector<ProbeVariant> out;
  for (int mask = 63; mask >= 0; --mask) {
    ProbeVariant v{kProcessOne};
    for (std::size_t bit = 0; bit < kBase.size(); ++bit) {
      if (mask & (1 << bit)) v.push_back(kBase[bit]);
    }
    out.push_back(std::move(v));
  }
  for (std::string_view rate : {"05", "06", "00", "2000", "0020", "1"}) {
    out.push_back(fullLineWith("TaxRate", rate));
  }
  for (std::string_view quantity : {"1", "0001000"}) {
    out.push_back(fullLineWith("Quantity", quantity));
  }
  for (std::string_view type : {"0", "2", "01"}) {
    out.push_back({{"ProcessType", type}, kBase[0], kBase[2]});
  }
  return out;
}

}  // namespace

const std::vector<ProbeVariant>& lineProbeVariants() {
  static const std::vector<ProbeVariant> variants = makeVariants();
  return variants;
}

ecr::Members variantRequest(const ProbeVariant& variant) {
  ecr::Members request;
  for (const auto& [name, value] : variant) {
    if (const ecr::TextField* f = ecr::findTextField(name)) request.*f->member = value;
  }
  return request;
}

std::string variantText(const ProbeVariant& variant) {
  std::string text;
  for (const auto& [name, value] : variant) {
    if (!text.empty()) text += ' ';
    text += name;
    text += '=';
    text += value == kOneLira ? std::string_view("1,00") : value;
  }
  return text;
}

std::string probeLabel(const CmdResult& r) {
  if (accepted(r)) return "OK";
  const int internal = parseInt(r.response.InternalErrNum);
  if (internal > 0) return std::to_string(internal);
  return "r" + std::to_string(r.result);
}

void ProbeSummary::record(const std::string& label, int variant) {
  auto it = std::find_if(byLabel_.begin(), byLabel_.end(),
                         [&](const auto& entry) { return entry.first == label; });
  if (it == byLabel_.end()) {
    byLabel_.push_back({label, {}});
    it = byLabel_.end() - 1;
  }
  it->second.push_back(variant);
}

std::vector<std::string> ProbeSummary::lines() const {
  std::vector<std::string> out;
  for (const auto& [label, variants] : byLabel_) {
    std::string line = "  " + label + ": ";
    if (variants.size() > kMaxListed) {
      line += std::to_string(variants.size()) + " değer";
    } else {
      for (std::size_t i = 0; i < variants.size(); ++i) {
        if (i > 0) line += ',';
        line += std::to_string(variants[i]);
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace dravok::kopru
