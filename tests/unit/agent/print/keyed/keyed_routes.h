#pragma once
// The print routes with keyed prints, over a fake spooler, a fake network printer and a journal
// on a file in memory; a request with or without an Idempotency-Key.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agent/print/keyed/keyed_prints.h"
#include "agent/print/print_routes.h"
#include "tests/unit/agent/print/link/fake_printer.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/journal/fake_journal_file.h"

namespace dravok::print::keyed::testing {

struct KeyedRoutes {
  // The routes over a journal that holds `journalText` at start (none: no file yet).
  explicit KeyedRoutes(std::optional<std::string> journalText = std::nullopt) {
    spooler.queues = {u"Kasa"};
    file->bytes = std::move(journalText);
    start();
  }
  // The agent started again over the same journal file, as after a restart.
  void start() {
    journal = std::make_unique<PrintJournal>(PrintJournalOptions{.file = file});
    prints = std::make_unique<KeyedPrints>(*journal);
    router = http::Router();
    addPrintRoutes(router, {spooler, network, lastReceipt, clock, prints.get()});
  }

  http::Reply call(const std::string& path, const std::string& body,
                   const std::vector<std::string>& keys = {}) {
    http::Request r;
    r.method = "POST";
    r.path = path;
    r.target = path;
    for (const auto& key : keys) r.headers.emplace_back("Idempotency-Key", key);
    r.body = std::make_shared<http::StringBody>(body);
    http::Reply reply;
    router.serve(r, reply);
    return reply;
  }

  std::size_t spooled() const { return spooler.documents.size(); }

  link::FakeSpooler spooler;
  link::testing::FakePrinter kitchen;
  link::DirectPrinters network{{link::testing::networkPrinter("Mutfak", kitchen)}};
  LastReceipt lastReceipt;
  dravok::testing::FakeClock clock;
  std::shared_ptr<journal::testing::FakeJournalFile> file =
      std::make_shared<journal::testing::FakeJournalFile>();
  std::unique_ptr<PrintJournal> journal;
  std::unique_ptr<KeyedPrints> prints;
  http::Router router;
};

inline const std::string kReceipt = R"({"printer":"Kasa","codepage":13,"lines":[{"t":"Çay x2"}]})";

}  // namespace dravok::print::keyed::testing
