#pragma once
// The scale request as the web application posts it to /scale/read.

#include <cstdint>
#include <string>

#include "common/json/json_codec.h"

namespace dravok::scale {

struct ScaleConfig {
  std::string port;  // as the port list names it, such as COM3
  std::int64_t baud = 0;
  std::int64_t bits = 0;
  std::string parity;  // "E" even, "O" odd, anything else none
  std::int64_t stop = 0;
  std::string type;     // protocol name, see scaleCommand
  std::string command;  // the user's own command text for "ozel"
  std::int64_t decimals = 0;
  std::int64_t timeout = 0;  // read window in milliseconds
};

}  // namespace dravok::scale

template <>
struct dravok::JsonRecord<dravok::scale::ScaleConfig> {
  using C = dravok::scale::ScaleConfig;
  static constexpr auto fields = std::make_tuple(
      jsonField("port", &C::port), jsonField("baud", &C::baud), jsonField("bits", &C::bits),
      jsonField("parity", &C::parity), jsonField("stop", &C::stop), jsonField("type", &C::type),
      jsonField("command", &C::command), jsonField("decimals", &C::decimals),
      jsonField("timeout", &C::timeout));
};
