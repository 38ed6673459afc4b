/*
 * Makes the process's one spooler on the first call; simultaneous first callers wait for it.
 */
#include "agent/print/link/spooler.h"

namespace dravok::print::link {

Spooler& systemSpooler() {
  static const std::unique_ptr<Spooler> spooler = makeSystemSpooler();
  return *spooler;
}

}  // namespace dravok::print::link
