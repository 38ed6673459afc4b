// The whole program: the start of every role, and the one place where the real system seams
// (spooler, serial ports, bridge supervisor, process exit) are wired into the routes.
#include "agent/main/agent_main.h"

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "agent/core/agent_address.h"
#include "agent/core/agent_metrics.h"
#include "agent/core/config.h"
#include "agent/core/core_routes.h"
#include "agent/core/health.h"
#include "agent/core/logger.h"
#include "agent/core/support/support_bundle.h"
#include "agent/http/front.h"
#include "agent/http/serving/server.h"
#include "agent/install/caller_console.h"
#include "agent/install/install.h"
#include "agent/main/serving_loop.h"
#include "agent/main/till_monitor.h"
#include "agent/main/update_wiring.h"
#include "agent/print/held/held_folder.h"
#include "agent/print/held/held_receipts.h"
#include "agent/print/link/printers.h"
#include "agent/print/link/spooler.h"
#include "agent/print/print_desk.h"
#include "agent/print/print_routes.h"
#include "agent/print/print_survey.h"
#include "agent/scale/scale_routes.h"
#include "agent/serial/serial_ports.h"
#include "agent/terminal/bridge_supervisor.h"
#include "agent/terminal/install_bridge.h"
#include "agent/terminal/terminal_routes.h"
#include "common/clock.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"
#include "common/version.h"

namespace dravok {

bool installedMode() {
  const std::string exe = executablePath();
  if (exe.empty()) return false;
  std::error_code ec;
  const auto marker = fsPath(exe).parent_path() / kInstallMarkerName;
  return std::filesystem::exists(marker, ec) && !ec;
}

namespace {

// The running agent's decision on each request's head: the Host check, the origin guard, then
// its route table. Everything here lives as long as the process.
// The printers of the settings reached directly; at start, the log tells which entries it
// skipped and which spooler queues a printer of the same name stands in for.
print::link::DirectPrinters& directPrinters() {
  static print::link::DirectPrinters printers = [] {
    const auto skipped = [](print::link::PrinterKind kind, std::string_view why) {
      core::logLine(std::string(print::link::kindWords(kind)) + " atlandı: " + std::string(why));
    };
    const print::link::PrinterWays ways{
        .network = print::link::tcpWay, .serial = [](const serial::LineSettings& line) {
          return print::link::serialWay(serial::systemSerialPorts(), line);
        }};
    const auto noted = [](print::link::PrinterKind kind, std::string_view what) {
      core::logLine(std::string(print::link::kindWords(kind)) + " " + std::string(what));
    };
    print::link::DirectPrinters made(print::link::directPrintersOf(
        core::config().networkPrinters, core::config().serialPrinters, ways, skipped, noted));
    // Without such printers there is nothing to tell, and the spooler is left alone until a
    // request needs it.
    if (made.printers().empty()) return made;
    if (auto queues = print::link::listPrinters(print::link::systemSpooler())) {
      for (const auto& queue : *queues) {
        if (const auto* direct = made.find(queue.name)) {
          core::logLine("\"" + queue.name + "\" adlı Windows yazıcısı yerine aynı adlı " +
                        std::string(print::link::kindWords(direct->kind)) + " kullanılıyor");
        }
      }
    }
    return made;
  }();
  return printers;
}

// What the agent does beside serving, off the way to its first reply: the bridge files written
// and a bridge kept warm, an earlier self-installed copy's traces removed, and the spooler's
// libraries loaded by a first listing and a first look at the default queue, so that the first
// sale and the first receipt wait for neither.
class StartupWork {
 public:
  void begin(terminal::BridgeSupervisor& bridge) {
    thread_ = std::jthread([this, &bridge] {
      terminal::installBridge(appDir());
      filesWritten_.set_value();
      bridge.keepWarm();
      // Installed by an installer: the traces of an earlier self-installed copy go.
      if (installedMode()) install::cleanupLegacy();
      print::link::Spooler& spooler = print::link::systemSpooler();
      (void)print::link::listPrinters(spooler);
      const std::string printer = print::link::defaultPrinter(spooler);
      if (!printer.empty()) (void)print::link::queueStatus(spooler, printer);
    });
  }
  // A register request waits here until the bridge files are in place.
  void awaitFiles() { files_.wait(); }

 private:
  std::promise<void> filesWritten_;
  std::shared_future<void> files_ = filesWritten_.get_future().share();
  std::jthread thread_;
};

StartupWork& startupWork() {
  static StartupWork work;
  return work;
}

http::HeadPhase agentFront(terminal::BridgeSupervisor& bridge,
                           http::serving::ServeOptions& options) {
  auto router = std::make_shared<http::Router>();
  static print::LastReceipt lastReceipt;
  print::link::Spooler& spooler = print::link::systemSpooler();
  core::addAgentRoutes(*router, core::QuitActions{.stopBridge = [&bridge] { bridge.close(); },
                                                  .exitProcess = [] { std::_Exit(0); }});
  core::addTestPageRoutes(*router);
  // The journal of keyed prints, read now: a repeat after a restart finds its key.
  static print::keyed::PrintJournal printJournal(print::keyed::PrintJournalOptions{
      .path = joinPath(appDir(), kPrintJournalFileName), .log = core::logLine});
  static print::keyed::KeyedPrints keyedPrints(printJournal);
  print::PrintPlaces places{spooler, directPrinters(), lastReceipt, systemClock(), &keyedPrints};
  // How every printer was when last asked, for monitoring; asked by the till's monitor.
  static print::PrinterSurvey survey(spooler, directPrinters());
  places.survey = &survey;
  // The receipts held for their printers, as the last run left them; printed by a thread of
  // their own while any waits.
  static print::PrintDesk heldDesk(places);
  static auto heldFolder = print::held::heldFolderAt(joinPath(appDir(), kHeldReceiptsFolderName));
  static print::held::HeldReceipts heldReceipts(
      *heldFolder, heldDesk, {.now = unixSeconds, .log = core::logLine, .keyed = &keyedPrints});
  static std::jthread heldRounds = [] {
    heldReceipts.load();
    return std::jthread([](std::stop_token stop) { heldReceipts.run(stop); });
  }();
  places.held = &heldReceipts;
  print::addPrintRoutes(*router, places);
  // The till's one scale: one serial port open at a time, a live watch's or a read's, and never
  // a serial printer's.
  static scale::ScaleStation scaleStation(
      serial::systemSerialPorts(), systemClock(),
      [](const std::string& port) -> std::optional<std::string> {
        const auto* printer = directPrinters().onSerialPort(port);
        if (printer == nullptr) return std::nullopt;
        return printer->name;
      });
  scale::addScaleRoutes(*router, scaleStation);
  addTerminalRoutes(
      *router, bridge, appDir(), [] { startupWork().awaitFiles(); }, &terminal::registerLink());

  // The till is busy beside its requests while a watch holds the scale, a keyed sale or print
  // of the last hour has no end, or a held receipt prints; a new copy on trial gets the
  // register's bridge and the held receipts to itself.
  const std::int64_t hold = update::kOpenKeyHold.count();
  auto counted = agentUpdates().prepare(
      *router, core::config(),
      {{update::BusyWith::scale, [] { return scaleStation.watching(); }},
       {update::BusyWith::print, [] { return heldReceipts.printing(); }},
       {update::BusyWith::print,
        [hold] { return keyedPrints.openKeysSince(unixSeconds() - hold) > 0; }},
       {update::BusyWith::sale,
        [hold] {
          return update::saleJournalOpen(joinPath(appDir(), kSaleJournalFileName),
                                         unixSeconds() - hold);
        }}},
      {.letGo =
           [&bridge] {
             bridge.release();
             heldReceipts.pauseRounds();
           },
       .takeBack =
           [&bridge] {
             heldReceipts.resumeRounds();
             bridge.resume();
           }});
  // Monitoring: "/health" from what is known, "/metrics" with every answer counted by route,
  // the status page's problems, and the support bundle.
  static TillMonitor monitor({survey, heldReceipts, keyedPrints, bridge, terminal::registerLink(),
                              scaleStation, joinPath(appDir(), kSaleJournalFileName)});
  monitor.start();
  static core::MetricRegistry registry;
  core::AgentMetrics& metrics = core::agentMetrics();
  registry.add(metrics.httpRequests);
  registry.add(metrics.httpDuration);
  registry.add(metrics.receipts);
  registry.add(metrics.scaleReads);
  registry.add(metrics.terminalRequests);
  monitor.addTo(registry);
  const auto health = [updates = agentUpdates().listing()] {
    core::HealthReport report = monitor.report();
    if (const auto u = updates()) {
      const auto given = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
      };
      report.update =
          core::HealthUpdate{u->state, given(u->waiting), given(u->lastCheck), given(u->error)};
    }
    return report;
  };
  core::addHealthRoutes(*router, health, registry);
  const core::StatusSources status{.printers = print::printerListing(spooler, directPrinters()),
                                   .lastReceipt = [] { return lastReceipt.png(); },
                                   .held = print::heldListing(heldReceipts),
                                   .updates = agentUpdates().listing(),
                                   .problems = [] { return monitor.report().problems; }};
  core::addStatusRoute(*router, core::config(), status);
  core::StatusSources withoutPicture = status;
  withoutPicture.lastReceipt = {};
  core::support::addSupportRoute(
      *router,
      {appDir(), [withoutPicture] { return core::statusPageText(core::config(), withoutPicture); },
       [health] { return core::healthJson(health()); }, [] { return registry.text(); }});
  options.onAnswer = [router, &metrics](const std::string& path, unsigned status,
                                        std::chrono::steady_clock::duration took) {
    const std::string route = router->routeLabel(path);
    metrics.httpRequests.add({route, std::to_string(status)});
    metrics.httpDuration.observe({route}, std::chrono::duration<double>(took).count());
  };
  return http::frontPhase(router, core::config().origins, std::move(counted));
}

std::string boxTitle() {
  return core::appName() + " Nimbrel";
}

void appWindowRole() {
  install::ensureAgentRunning();
  install::launchApp();
}

int agentRole(const std::string& first) {
  // A copy started on trial by an agent switching to it serves from where it is.
  const bool onTrial = AgentUpdates::onTrial(executablePath());
  if (!installedMode() && !onTrial) {
    auto installed = install::ensureInstalled();
    if (!installed) {
      install::notify(boxTitle(), "Kurulum yapılamadı: " + installed.error().message);
    } else if (installed->endProcess) {
      return 0;
    }
  }
  if (installedMode()) {
    const std::string running = install::runningVersion();
    if (!running.empty() && running != "?" && instance::compareVersions(running, kVersion) < 0) {
      (void)install::stopRunning();
    }
  }

  auto server = http::serving::Server::bind(core::kAgentHost, core::kAgentPort);
  if (!server) {
    if (first != "--sessiz") {
      install::notify(boxTitle(),
                      "Nimbrel zaten çalışıyor.\n\nKasa ekranındaki yazıcı simgesinden yazıcınızı "
                      "seçebilirsiniz.");
    }
    return 0;
  }

  core::logLine(std::string("Nimbrel ") + kVersion + " başladı (" + core::kAgentAddress + ")");
  if (const auto& notTaken = core::config().notTaken) {
    core::logLine(core::settingsProblemText(*notTaken));
  }

  static terminal::BridgeSupervisor bridge(
      {.exe = joinPath(appDir(), std::string(kBridgeExeName))});
  startupWork().begin(bridge);
  http::serving::ServeOptions options;
  options.log = core::logLine;
  ServingLoop serving(std::move(*server), core::kAgentHost, core::kAgentPort);
  const http::HeadPhase front = agentFront(bridge, options);
  agentUpdates().begin(serving);
  const Error failure = serving.run(front, options);
  core::logLine(failure.message);
  return 1;
}

}  // namespace

int agentMain(const std::vector<std::string>& args) {
  const std::string dir = appDir();
  std::error_code ec;
  std::filesystem::create_directories(fsPath(dir), ec);
  core::logToFile(joinPath(dir, kAgentLogFileName));
  core::loadConfig(joinPath(dir, kSettingsFileName));

  const std::string first = args.size() > 1 ? args[1] : std::string();
  if (first == "--durdur") {
    // Said on the console or output it was started from, never in a box: a script may call it.
    const install::StopOutcome stopped = install::stopAgent();
    switch (stopped) {
      case install::StopOutcome::stopped:
        install::tellCaller("Nimbrel durduruldu.");
        break;
      case install::StopOutcome::noneRunning:
        install::tellCaller("Çalışan bir Nimbrel yok.");
        break;
      case install::StopOutcome::stillRunning:
        install::tellCaller(
            "Nimbrel durdurulamadı. Görev Yöneticisi → Ayrıntılar'da “talvoren-nimbrel.exe” "
            "işlemini sonlandırın.");
        break;
    }
    // The list of installed apps removes it this way: stopped first, then uninstalled.
    if (args.size() > 2 && args[2] == "--kaldir") install::uninstall();
    return stopped == install::StopOutcome::stillRunning ? 1 : 0;
  }
  if (first == "--kaldir") {
    install::uninstall();
    return 0;
  }
  if (first == "--kurulum-temizlik") {
    (void)install::stopRunning();
    install::cleanupLegacy();
    return 0;
  }
  if (first == "--uygulama" || (first.empty() && installedMode())) {
    appWindowRole();
    return 0;
  }
  return agentRole(first);
}

}  // namespace dravok
