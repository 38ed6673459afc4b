// The records the agent reads from outside: the settings file, a "/scale/read" body and a
// terminal body on its way to the bridge. The first byte picks which one the rest is.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/core/config.h"
#include "agent/scale/scale_config.h"
#include "agent/terminal/json_object.h"
#include "common/json/json_codec.h"
#include "common/text/serial_port_name.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace bj = boost::json;

bool sameConfig(const dravok::core::Config& a, const dravok::core::Config& b) {
  return a.origins == b.origins && a.appName == b.appName && a.appURL == b.appURL;
}

bool sameScale(const dravok::scale::ScaleConfig& a, const dravok::scale::ScaleConfig& b) {
  return a.port == b.port && a.baud == b.baud && a.bits == b.bits && a.parity == b.parity &&
         a.stop == b.stop && a.type == b.type && a.command == b.command &&
         a.decimals == b.decimals && a.timeout == b.timeout;
}

void settingsFile(std::string_view text) {
  dravok::core::Config c;
  if (!dravok::decodeJson(text, c)) return;
  // The file we would write for it reads back as the same settings.
  dravok::core::Config again;
  FUZZ_CHECK(dravok::decodeJson(dravok::core::encodeConfigFile(c), again));
  FUZZ_CHECK(sameConfig(c, again));
  // The name becomes a shortcut's file name: never a path.
  const std::string name = dravok::core::appName(c);
  FUZZ_CHECK(!name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string::npos);
  // The app window opens only the web application's own address or a local one.
  const std::string url = dravok::core::appURL(c);
  FUZZ_CHECK(url.starts_with("https://") || url.starts_with("http://localhost") ||
             url.ends_with("/acilis?uygulama=masaustu"));
}

void scaleRequest(std::string_view text) {
  dravok::scale::ScaleConfig s;
  if (!dravok::decodeJson(text, s)) return;
  dravok::scale::ScaleConfig again;
  FUZZ_CHECK(dravok::decodeJson(dravok::encodeJson(s), again));
  FUZZ_CHECK(sameScale(s, again));
  // Only "COM" and digits may reach an open call.
  if (dravok::isSerialPortName(s.port)) {
    FUZZ_CHECK(s.port.size() > 3 && s.port.find_first_of("\\/:.") == std::string::npos);
  }
}

// A number beyond a double's range has no JSON form and goes on as null.
void nonFiniteToNull(bj::value& v) {
  if (v.is_double() && !std::isfinite(v.get_double())) {
    v = nullptr;
  } else if (v.is_object()) {
    for (auto& member : v.get_object()) nonFiniteToNull(member.value());
  } else if (v.is_array()) {
    for (auto& element : v.get_array()) nonFiniteToNull(element);
  }
}

void terminalBody(std::string_view text) {
  const auto parsed = dravok::terminal::parseObject(text);
  if (!parsed) return;
  bj::value expected = *parsed;
  nonFiniteToNull(expected);

  // The bridge reads one request per line: what we send is one line, and it reads back as the
  // very object the agent looked at.
  const std::string line = dravok::encodeJson(*parsed);
  FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
  auto reread = dravok::parseJson(line);
  FUZZ_CHECK(reread && reread->is_object());
  dravok::jsonNumbersToDouble(*reread);
  FUZZ_CHECK(*reread == expected);
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      settingsFile(text);
      break;
    case 1:
      scaleRequest(text);
      break;
    default:
      terminalBody(text);
      break;
  }
  return 0;
}
