#include "agent/core/logger.h"
#include "agent/install/install.h"

namespace dravok {

// Away from Windows there is no message box; the text goes to the log instead.
void notify(const std::string& title, const std::string& text) {
  logLine("[" + title + "] " + text);
}

}  // namespace dravok
