#pragma once
// "/printers", "/print" and "/drawer": the receipt printer and its cash drawer through the spooler.

#include "agent/core/core_routes.h"
#include "agent/http/router.h"
#include "agent/print/spooler.h"

namespace dravok::print {

// The spooler must outlive the router.
void addPrintRoutes(http::Router& router, Spooler& spooler);

// The spooler's queues as the status page lists them.
core::PrinterListing printerListing(Spooler& spooler);

}  // namespace dravok::print
