#pragma once
// The outcome of one scale read, sent as the reply of /scale/read with its fields in this order.

#include <string>

#include "common/json/json_codec.h"

namespace dravok::scale {

struct ScaleResult {
  bool ok = false;
  double weight = 0;  // kilograms, three decimals at most
  bool stable = false;
  std::string raw;        // the reply as printable text
  std::string errorText;  // Turkish message when not ok
};

// A reading that failed with `message` (ok false, weight 0, nothing raw).
inline ScaleResult failedReading(std::string message) {
  ScaleResult r;
  r.errorText = std::move(message);
  return r;
}

}  // namespace dravok::scale

template <>
struct dravok::JsonRecord<dravok::scale::ScaleResult> {
  using C = dravok::scale::ScaleResult;
  static constexpr auto fields = std::make_tuple(
      jsonField("ok", &C::ok), jsonField("weight", &C::weight), jsonField("stable", &C::stable),
      jsonField("raw", &C::raw), jsonField("error", &C::errorText, /*omitEmpty=*/true));
};
