/*
 * Maps flow control names to Flow values and replaces unusable line settings, leaving port, parity
 * and flow untouched.
 */
#include "agent/serial/line_settings.h"

namespace dravok::serial {

std::optional<Flow> flowNamed(std::string_view name) {
  if (name.empty() || name == "none") return Flow::none;
  if (name == "dtr_dsr") return Flow::dtrDsr;
  if (name == "rts_cts") return Flow::rtsCts;
  if (name == "xon_xoff") return Flow::xonXoff;
  return std::nullopt;
}

LineSettings withLineDefaults(LineSettings settings) {
  if (settings.baud <= 0) settings.baud = kDefaultBaud;
  // 7 stays 7, while 0, 5 or 9 becomes 8.
  if (settings.bits != 7) settings.bits = 8;
  if (settings.stop != 2) settings.stop = 1;
  return settings;
}

}  // namespace dravok::serial
