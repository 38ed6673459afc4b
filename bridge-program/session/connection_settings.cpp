#include "bridge-program/session/connection_settings.h"

#include <charconv>
#include <cmath>

#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/request_text.h"
#include "common/text/ascii.h"

namespace dravok::kopru {

namespace {

constexpr std::string_view kDefaultPort = "41200";

// Text that is no number gives 0, a fraction is cut off.
int portNumber(std::string_view text) {
  text = trimAscii(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
  if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
  return static_cast<int>(std::trunc(value));
}

}  // namespace

bool isEthernet(const bj::object& request) {
  return textOr(request, "conn", "usb") == "ethernet";
}

std::string serverAddressOf(const bj::object& request) {
  return textOr(request, "ip", "");
}

int serverPortOf(const bj::object& request) {
  return portNumber(textOr(request, "port", kDefaultPort));
}

std::string serialPortOf(const bj::object& request) {
  return toAsciiUpper(textOr(request, "com", ""));
}

std::string connKeyOf(const bj::object& request) {
  if (isEthernet(request)) {
    return "tcp:" + serverAddressOf(request) + ":" + textOr(request, "port", kDefaultPort);
  }
  return "com:" + serialPortOf(request);
}

Status connFromArg(bj::object& request, std::string_view text) {
  if (equalsIgnoreAsciiCase(text.substr(0, 3), "COM")) {
    request["conn"] = "usb";
    request["com"] = toAsciiUpper(text);
    return {};
  }
  request["conn"] = "ethernet";
  const auto colon = text.find(':');
  request["ip"] = std::string(text.substr(0, colon));
  if (colon == std::string_view::npos) {
    request["port"] = 41200;
    return {};
  }
  std::string_view rest = text.substr(colon + 1);
  const std::string_view port = rest.substr(0, rest.find(':'));
  const auto number = tryParseInt(port);
  if (!number) return Error{"Port bir sayı değil: " + std::string(port)};
  request["port"] = *number;
  return {};
}

}  // namespace dravok::kopru
