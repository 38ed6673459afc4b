#include "agent/bridge/terminal_bridge.h"

namespace dravok {

bool refusedBeforeStart(const Error& error) {
  return error.message == kBridgeClosing || error.message == kStartTooLate;
}

}  // namespace dravok
