#include "agent/serial/line_settings.h"

namespace dravok::serial {

LineSettings withLineDefaults(LineSettings settings) {
  if (settings.baud <= 0) settings.baud = kDefaultBaud;
  if (settings.bits != 7) settings.bits = 8;
  if (settings.stop != 2) settings.stop = 1;
  return settings;
}

}  // namespace dravok::serial
