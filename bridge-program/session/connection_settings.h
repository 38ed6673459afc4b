#pragma once
// The connection settings that every request carries: "conn", "ip", "port" and "com", all read
// as text.

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::kopru {

namespace bj = boost::json;

// "tcp:" + ip + ":" + port, or "com:" + the upper-cased port name.
std::string connKeyOf(const bj::object& request);
// Fills "conn", "ip", "port" and "com" from a command-line text ("COM3", "10.0.0.5:41200").
// An error when the port is no number.
Status connFromArg(bj::object& request, std::string_view text);

// True when "conn" is exactly "ethernet"; every other value selects the serial port.
bool isEthernet(const bj::object& request);
// "ip", "" when missing.
std::string serverAddressOf(const bj::object& request);
// "port" as the library takes it: 41200 when missing, 0 for text that is no number, a fraction
// cut off.
int serverPortOf(const bj::object& request);
// "com" upper-cased, "" when missing.
std::string serialPortOf(const bj::object& request);

}  // namespace dravok::kopru
