#pragma once
// "/printers", "/print", "/print/preview" and "/drawer": the receipt printer and its cash drawer
// through the spooler or reached directly (over the network or a serial port), and the picture
// of a receipt before it prints.

#include "agent/core/core_routes.h"
#include "agent/http/router.h"
#include "agent/print/last_receipt.h"
#include "agent/print/link/direct_printers.h"
#include "agent/print/link/printers.h"
#include "agent/print/link/spooler.h"
#include "common/clock.h"

namespace dravok::print {

// Where receipts go; everything here must outlive the router. A printer reached directly wins
// over a spooler queue of the same name.
struct PrintPlaces {
  link::Spooler& spooler;
  link::DirectPrinters& direct;
  LastReceipt& lastReceipt;  // every receipt printed replaces the last one
  Clock& clock;              // the waits while a spooler job is followed
};

void addPrintRoutes(http::Router& router, PrintPlaces places);

// The HTTP status of a job's outcome: 200 printed; 503 nothing sent (the printer cannot print
// now, or has jobs enough waiting); 500 sent but not printed, perhaps not whole, or untold.
unsigned replyStatus(link::JobOutcome outcome);

// The printers, with how each is, as the status page lists them.
core::PrinterListing printerListing(link::Spooler& spooler, link::DirectPrinters& direct);

// Every printer the web application can print to, spooler queues first, each with its status;
// the printers reached directly asked at once. The error is the spooler's.
Result<std::vector<link::PrinterInfo>> allPrinters(link::Spooler& spooler,
                                                   link::DirectPrinters& direct);

}  // namespace dravok::print
