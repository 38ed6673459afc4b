#pragma once
// One scale transaction: open the port, prompt the scale in its protocol, read for a window,
// close, and parse what came.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "agent/scale/scale_config.h"
#include "agent/scale/scale_result.h"
#include "agent/scale/serial_ports.h"

namespace dravok::scale {

// Protocol name (exact, with case) to the bytes that prompt the scale. "enq" and "ozel" are
// handled by readScale; a name without an entry sends nothing.
extern const std::map<std::string, std::string> scaleCommands;

// Held around each whole transaction, so at most one serial port is open at a time.
extern std::mutex scaleLock;

inline constexpr std::int64_t kDefaultBaud = 9600;
inline constexpr std::int64_t kDefaultTimeoutMs = 450;

// Missing or unsupported line settings and windows replaced by the defaults.
ScaleConfig withScaleDefaults(ScaleConfig settings);

// The user's command text as bytes: \n, \r and \xHH are escapes; everything else is itself.
std::string unescape(std::string_view text);

// Every failure is a result with OK false and a Turkish message.
ScaleResult readScale(SerialPorts& ports, const ScaleConfig& settings);

}  // namespace dravok::scale
