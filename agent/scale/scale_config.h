#pragma once
// The scale request as the web application posts it to /scale/read.

#include <cstdint>
#include <string>

#include "common/json_codec.h"

namespace dravok {

struct ScaleConfig {
  std::string Port;  // as the port list names it, such as COM3
  std::int64_t Baud = 0;
  std::int64_t Bits = 0;
  std::string Parity;  // "E" even, "O" odd, anything else none
  std::int64_t Stop = 0;
  std::string Type;     // protocol name, see scaleCommands
  std::string Command;  // the user's own command text for "ozel"
  std::int64_t Decimals = 0;
  std::int64_t Timeout = 0;  // read window in milliseconds
};

}  // namespace dravok

template <>
struct dravok::json::Record<dravok::ScaleConfig> {
  using C = dravok::ScaleConfig;
  static constexpr auto fields =
      std::make_tuple(field("port", &C::Port), field("baud", &C::Baud), field("bits", &C::Bits),
                      field("parity", &C::Parity), field("stop", &C::Stop), field("type", &C::Type),
                      field("command", &C::Command), field("decimals", &C::Decimals),
                      field("timeout", &C::Timeout));
};
