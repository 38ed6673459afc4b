/*
 * Recognises a refusal by its whole message, so callers must pass the error on unchanged.
 */
#include "agent/terminal/terminal_bridge.h"

namespace dravok::terminal {

bool refusedBeforeStart(const Error& error) {
  return error.message == kBridgeClosing || error.message == kStartTooLate;
}

}  // namespace dravok::terminal
