#pragma once
// The agent's own routes: the status page ("/", which also answers every unmatched path with
// 404), "/ping" and "/quit". What they need of the other areas comes in as callbacks, wired by
// the agent's start-up.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/config.h"
#include "agent/http/router.h"
#include "common/result.h"

namespace dravok::core {

// One printer as the status page lists it.
struct StatusPrinter {
  std::string name;
  bool isDefault = false;
  // How it is reached when not through the spooler, in Turkish ("ağ yazıcısı"); "" for a queue.
  std::string reach;
  std::string statusWords;  // how it is, in Turkish
  std::string drawerWords;  // its drawer, "açık" or "kapalı"; "" when not told
};

// The printer queues, read afresh for each page; an error's text is shown instead of the list.
using PrinterListing = std::function<Result<std::vector<StatusPrinter>>()>;

// The PNG picture of the last receipt printed; empty while there is none.
using ReceiptImage = std::function<std::string()>;

// One receipt held for its printer, as the status page lists it; times are local, as shown.
struct StatusHeld {
  std::string printer;
  std::string since, until;
  std::string why;
  std::string firstLine;
};
using HeldListing = std::function<std::vector<StatusHeld>()>;

// What the status page says of the updates; nothing: the part is left out.
struct StatusUpdate {
  std::string feed;       // "" while updates are off
  std::string state;      // as "/update" names it
  std::string lastCheck;  // ISO 8601 UTC; "" before the first
  std::string outcome;    // what came of it, in Turkish
  std::string waiting;    // the version of a verified release waiting for the switch, or ""
  std::vector<std::string> bad;
  std::string error;
};
using UpdateListing = std::function<std::optional<StatusUpdate>()>;

// What "/quit" does besides replying; both are required.
struct QuitActions {
  // Stops the payment-terminal bridge for good (no terminal request runs after it); returns
  // once it has stopped.
  std::function<void()> stopBridge;
  // Ends the process with status 0; called 200 ms after the reply.
  std::function<void()> exitProcess;
};

// What the status page shows besides the settings.
struct StatusSources {
  PrinterListing printers;
  ReceiptImage lastReceipt = {};  // none: no picture
  std::string journalPath = "";   // the bridge's journal; "" for the one in the application folder
  HeldListing held = {};
  UpdateListing updates = {};  // none: the part is left out
  // What needs a person, shown at the top in red; none: nothing is.
  std::function<std::vector<std::string>()> problems = {};
};

// "/": the status page, with the allowed origins of `config` (which must outlive the router), the
// problems that need a person, the printers, the receipts held for them, the updates, the
// picture of the last receipt printed and the last keyed terminal requests of the bridge's
// journal.
void addStatusRoute(http::Router& router, const Config& config, StatusSources sources);
void addStatusRoute(http::Router& router, PrinterListing listPrinters, const Config& config,
                    ReceiptImage lastReceipt = {}, std::string journalPath = "",
                    HeldListing held = {}, UpdateListing updates = {});
// The page itself, as "/" answers it.
std::string statusPageText(const Config& config, const StatusSources& sources);

// "/ping" and "/quit".
void addAgentRoutes(http::Router& router, QuitActions quit);

// "/deneme", the technician's test page of the printer, the drawer, the scale and the register
// link, and "/deneme/nimbrel.js", the web application's client module that it calls them
// through; both for pages of this computer only.
void addTestPageRoutes(http::Router& router);
// The bytes those two serve, as built in.
std::string_view testPageHtml();
std::string_view clientModule();

}  // namespace dravok::core
