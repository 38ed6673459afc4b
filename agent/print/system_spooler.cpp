#include "agent/print/spooler.h"

namespace dravok::print {

Spooler& systemSpooler() {
  static const std::unique_ptr<Spooler> spooler = makeSystemSpooler();
  return *spooler;
}

}  // namespace dravok::print
