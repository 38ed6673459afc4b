#include "agent/core/logger.h"
#include "agent/install/notifier.h"

namespace dravok::install {

namespace {
// Away from Windows there is no message box; the text goes to the log instead.
class LogNotifier : public Notifier {
 public:
  void notify(const std::string& title, const std::string& text) override {
    core::logLine("[" + title + "] " + text);
  }
};
}  // namespace

Notifier& systemNotifier() {
  static LogNotifier notifier;
  return notifier;
}

}  // namespace dravok::install
