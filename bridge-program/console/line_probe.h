#pragma once
// The line probe of the "adim" mode: the single-line field combinations tried in turn until the
// register accepts one, and how their outcomes are shown.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// Field name and value pairs, set by name into an empty request record.
using ProbeVariant = std::vector<std::pair<std::string_view, std::string_view>>;

// The 75 variants, in the order they are tried.
const std::vector<ProbeVariant>& lineProbeVariants();

// The request record of a variant.
ecr::Members variantRequest(const ProbeVariant& variant);
// "Name=Value" pairs joined by spaces; the amount 000000000100 shows as 1,00.
std::string variantText(const ProbeVariant& variant);
// "OK", else the register's error number when there is one, else "r" + the library's result.
std::string probeLabel(const CmdResult& r);

// Variant numbers per outcome label, labels in the order they first came.
class ProbeSummary {
 public:
  void record(const std::string& label, int variant);
  // One line per label: "  " + label + ": " + the numbers joined by "," (or the count +
  // " değer" past 20 numbers).
  std::vector<std::string> lines() const;

 private:
  std::vector<std::pair<std::string, std::vector<int>>> byLabel_;
};

}  // namespace dravok::kopru
