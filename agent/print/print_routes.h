#pragma once
// "/printers", "/print", "/print/preview" and "/drawer": the receipt printer and its cash drawer
// through the spooler or reached directly (over the network or a serial port), and the picture
// of a receipt before it prints.

#include "agent/core/core_routes.h"
#include "agent/http/router.h"
#include "agent/print/link/direct_printers.h"
#include "agent/print/link/printers.h"
#include "agent/print/link/spooler.h"
#include "agent/print/print_desk.h"
#include "common/clock.h"

namespace dravok::print {

// The routes; with held receipts, also "/print/held" and "/print/held/{id}".
void addPrintRoutes(http::Router& router, PrintPlaces places);

// The held receipts, as the status page lists them.
core::HeldListing heldListing(held::HeldReceipts& heldReceipts);

// The printers, with how each is, as the status page lists them.
core::PrinterListing printerListing(link::Spooler& spooler, link::DirectPrinters& direct);

// Every printer the web application can print to, spooler queues first, each with its status;
// the printers reached directly asked at once. The error is the spooler's.
Result<std::vector<link::PrinterInfo>> allPrinters(link::Spooler& spooler,
                                                   link::DirectPrinters& direct);

}  // namespace dravok::print
