#pragma once
// "/printers", "/print", "/print/preview" and "/drawer": the receipt printer and its cash drawer
// through the spooler, and the picture of a receipt before it prints.

#include "agent/core/core_routes.h"
#include "agent/http/router.h"
#include "agent/print/last_receipt.h"
#include "agent/print/spooler.h"

namespace dravok::print {

// The spooler and the last receipt must outlive the router; every receipt printed replaces the
// last one.
void addPrintRoutes(http::Router& router, Spooler& spooler, LastReceipt& lastReceipt);

// The spooler's queues as the status page lists them.
core::PrinterListing printerListing(Spooler& spooler);

}  // namespace dravok::print
