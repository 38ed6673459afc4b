#pragma once
// Where a receipt or a drawer pulse goes: to a printer reached directly, else to the spooler's
// queue of that name, followed until the spooler says how it went; the receipt once per copy.
// What the routes and the held receipts both print through.

#include <functional>
#include <optional>
#include <string>

#include "agent/print/held/held_receipts.h"
#include "agent/print/keyed/keyed_prints.h"
#include "agent/print/last_receipt.h"
#include "agent/print/link/direct_printers.h"
#include "agent/print/link/print_report.h"
#include "agent/print/link/spooler.h"
#include "agent/print/print_survey.h"
#include "common/clock.h"
#include "common/json/json_codec.h"

namespace dravok::print {

// Where receipts go; everything here must outlive the router. A printer reached directly wins
// over a spooler queue of the same name.
struct PrintPlaces {
  link::Spooler& spooler;
  link::DirectPrinters& direct;
  LastReceipt& lastReceipt;  // every receipt printed replaces the last one
  Clock& clock;              // the waits while a spooler job is followed
  // The prints under an Idempotency-Key; none: the header is checked and otherwise left alone.
  keyed::KeyedPrints* keyed = nullptr;
  // The receipts held for their printer; none: "hold_seconds" is refused.
  held::HeldReceipts* held = nullptr;
  // How every printer was when last asked, and the names monitoring labels; none: receipts are
  // counted under "other".
  PrinterSurvey* survey = nullptr;
};

// The HTTP status of a job's outcome: 200 printed; 503 nothing sent (the printer cannot print
// now, or has jobs enough waiting); 500 sent but not printed, perhaps not whole, or untold.
unsigned replyStatus(link::JobOutcome outcome);

// The reply's body of a job's report: {"ok": true} (with its warning), or its error with the
// printer's status when it told one.
JsonMap reportBody(const link::PrintReport& report);

class PrintDesk final : public held::HeldPrinting {
 public:
  explicit PrintDesk(PrintPlaces places) : places_(places) {}

  const PrintPlaces& places() const { return places_; }

  // One job to the printer of this name. `what` heads the error of a spooler failure
  // ("Yazdırılamadı"). askQueueFirst: a spooler queue is asked how it is first, and a queue
  // that cannot print is refused with nothing spooled (a receipt that may be held).
  link::PrintReport send(const std::string& printer, const std::string& docName,
                         const link::JobBytes& job, const char* what, bool askQueueFirst = false);
  // The receipt once per copy; the first copy that fails ends it (the copies before it stay
  // printed). The last receipt of the status page is the first copy printed.
  link::PrintReport sendCopies(const std::string& printer, const link::JobBytes& job,
                               std::int64_t copies, int widthDots, bool askQueueFirst);

  bool reachedDirectly(const std::string& printer) override;
  std::optional<printer::PrinterStatus> statusNow(const std::string& printer) override;
  link::PrintReport print(const held::HeldReceipt& receipt,
                          std::function<Status()> beforeFirstByte) override;
  keyed::KeyedAnswer replyOf(const link::PrintReport& report) override;

  // One receipt's end, counted for monitoring under its printer's label and `outcome`.
  void count(const std::string& printer, const std::string& outcome);

 private:
  PrintPlaces places_;
};

}  // namespace dravok::print
