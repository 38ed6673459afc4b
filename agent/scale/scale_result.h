#pragma once
// The outcome of one scale read, sent as the reply of /scale/read with its fields in this order.

#include <string>

#include "common/json_codec.h"

namespace dravok {

struct ScaleResult {
  bool OK = false;
  double Weight = 0;  // kilograms, three decimals at most
  bool Stable = false;
  std::string Raw;    // the reply as printable text
  std::string Error;  // Turkish message when not OK
};

}  // namespace dravok

template <>
struct dravok::json::Record<dravok::ScaleResult> {
  using C = dravok::ScaleResult;
  static constexpr auto fields =
      std::make_tuple(field("ok", &C::OK), field("weight", &C::Weight), field("stable", &C::Stable),
                      field("raw", &C::Raw), field("error", &C::Error, /*omitEmpty=*/true));
};
