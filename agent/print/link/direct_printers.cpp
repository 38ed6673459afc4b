/*
 * Builds the list of directly reached printers from the settings, then runs jobs and status
 * questions on them, one link at a time per place. Entries that share a place share one Turn: its
 * timed lock is held while a link is in use, and its mutex guards only the job count and the last
 * told status. A job or a look takes the lock, connects, talks through runDirectJob or askStatus
 * and stores what the printer said. A look that cannot get the lock in time falls back on that
 * stored answer.
 */
#include "agent/print/link/direct_printers.h"

#include <optional>
#include <thread>

#include "common/text/ascii.h"
#include "common/text/case_fold.h"
#include "common/text/serial_port_name.h"

namespace dravok::print::link {

namespace {

bool samePlace(const DirectPrinter& a, const DirectPrinter& b) {
  return a.kind == b.kind && equalsIgnoreAsciiCase(a.place, b.place);
}

std::string busyMessage(const std::string& printer) {
  return "Yazıcı meşgul: " + printer + ". Önceki fişler yazdırılıyor; biraz sonra yeniden deneyin.";
}

}  // namespace

std::string_view kindName(PrinterKind kind) {
  return kind == PrinterKind::serial ? "serial" : "network";
}

std::string_view kindWords(PrinterKind kind) {
  return kind == PrinterKind::serial ? "seri yazıcı" : "ağ yazıcısı";
}

std::vector<DirectPrinter> directPrintersOf(
    const std::vector<core::NetworkPrinterSetting>& network,
    const std::vector<core::SerialPrinterSetting>& serial, const PrinterWays& ways,
    const std::function<void(PrinterKind, std::string_view)>& skipped,
    const std::function<void(PrinterKind, std::string_view)>& noted) {
  std::vector<DirectPrinter> printers;
  // With nothing written the sense is openWhenHigh. A word that is not recognised gives no sense
  // at all, so the drawer stays unknown instead of being read the wrong way round.
  const auto senseOf =
      [&](PrinterKind kind, const std::string& name,
          const std::optional<std::string>& written) -> std::optional<printer::DrawerSense> {
    if (!written) return printer::DrawerSense::openWhenHigh;
    const auto sense = printer::drawerSenseNamed(*written);
    if (!sense && noted) {
      noted(kind, name + ": çekmece ayarı okunamadı (\"drawer_open_when\": " + *written +
                      "); yazdırır, çekmecesinin durumu bilinmez");
    }
    return sense;
  };
  // Compares only with printers already kept, so an entry skipped for its address, port or flow
  // does not use up its name. `skipped` is called unguarded here and below and must be set, while
  // `noted` may be empty.
  const auto named = [&](PrinterKind kind, const std::string& name) {
    for (const auto& p : printers) {
      if (equalFold(p.name, name)) {
        skipped(kind, name + ": bu ad bir kez daha verilmiş");
        return true;
      }
    }
    return false;
  };
  for (const auto& setting : network) {
    const auto address = parseNetworkAddress(setting.address);
    if (!address) {
      skipped(PrinterKind::network, setting.name + ": adres okunamadı (" + setting.address + ")");
      continue;
    }
    if (named(PrinterKind::network, setting.name)) continue;
    printers.push_back({setting.name, PrinterKind::network, addressText(*address),
                        ways.network(*address),
                        senseOf(PrinterKind::network, setting.name, setting.drawerOpenWhen)});
  }
  for (const auto& setting : serial) {
    if (!isSerialPortName(setting.port)) {
      skipped(PrinterKind::serial, setting.name + ": port okunamadı (" + setting.port + ")");
      continue;
    }
    const auto flow = serial::flowNamed(setting.flow);
    if (!flow) {
      skipped(PrinterKind::serial,
              setting.name + ": akış denetimi okunamadı (" + setting.flow + ")");
      continue;
    }
    if (named(PrinterKind::serial, setting.name)) continue;
    const serial::LineSettings line =
        serial::withLineDefaults({toAsciiUpper(setting.port), setting.baud, setting.bits,
                                  setting.parity, setting.stop, *flow});
    printers.push_back({setting.name, PrinterKind::serial, line.port, ways.serial(line),
                        senseOf(PrinterKind::serial, setting.name, setting.drawerOpenWhen)});
  }
  return printers;
}

DirectPrinters::DirectPrinters(std::vector<DirectPrinter> printers, DirectTimes times, Clock& clock)
    : printers_(std::move(printers)), times_(times), clock_(clock) {
  // Each printer takes the Turn of the first earlier one at the same place, or a new one. Places
  // "COM4", "COM5", "COM4" give turns 0, 1, 0, so the first and third never print at the same
  // time.
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    std::shared_ptr<Turn> turn;
    for (std::size_t j = 0; j < i && !turn; ++j) {
      if (samePlace(printers_[j], printers_[i])) turn = turns_[j];
    }
    turns_.push_back(turn ? turn : std::make_shared<Turn>());
  }
}

// The pointer leads into printers_, which is not changed after construction, so it stays good as
// long as this object does and can be handed to send or look.
const DirectPrinter* DirectPrinters::find(const std::string& name) const {
  for (const auto& p : printers_) {
    if (equalFold(p.name, name)) return &p;
  }
  return nullptr;
}

const DirectPrinter* DirectPrinters::onSerialPort(std::string_view port) const {
  for (const auto& p : printers_) {
    if (p.kind == PrinterKind::serial && equalsIgnoreAsciiCase(p.place, port)) return &p;
  }
  return nullptr;
}

// The index comes from the element's address, so `printer` must be a reference into printers_
// itself. A copy of a DirectPrinter would give a meaningless index.
DirectPrinters::Turn& DirectPrinters::turnOf(const DirectPrinter& printer) {
  return *turns_[static_cast<std::size_t>(&printer - printers_.data())];
}

// Callers hold turn.lock, so results are stored in the order the links were used. The mutex is
// still needed, because lastLook and jobsAt read without that lock.
void DirectPrinters::remember(Turn& turn, printer::PrinterStatus status,
                              std::optional<std::uint8_t> printerAnswer) {
  const auto at = clock_.now();
  std::lock_guard lock(turn.mutex);
  turn.status = status;
  turn.printerAnswer = printerAnswer;
  turn.at = at;
}

PrintReport DirectPrinters::send(const DirectPrinter& printer, const JobBytes& job) {
  Turn& turn = turnOf(printer);
  const std::string& name = printer.name;
  {
    std::lock_guard lock(turn.mutex);
    // The count includes the job being printed: with kMostWaitingJobs at 4, one prints, four wait,
    // and a sixth is turned away at once.
    if (turn.waiting >= kMostWaitingJobs + 1)
      return {JobOutcome::busy, busyMessage(name), std::nullopt};
    ++turn.waiting;
  }
  // The wait is real time on the steady clock, not clock_. The mutex is released first, or the job
  // holding the turn could not store its status or lower the count on leaving.
  const bool mine = turn.lock.try_lock_until(std::chrono::steady_clock::now() + times_.turn);
  {
    std::lock_guard lock(turn.mutex);
    if (!mine) --turn.waiting;
  }
  if (!mine) return {JobOutcome::busy, busyMessage(name), std::nullopt};
  std::lock_guard held(turn.lock, std::adopt_lock);
  // Lowers the count on every way out from here. Locals go in reverse order: the link first, then
  // this count, and the turn last, so the next job cannot connect while this one's link still
  // exists.
  struct Leave {
    Turn& turn;
    ~Leave() {
      std::lock_guard lock(turn.mutex);
      --turn.waiting;
    }
  } leave{turn};

  auto link = printer.way->connect(times_.connect);
  if (!link) {
    remember(turn, printer::PrinterStatus::unreachable, std::nullopt);
    const std::string message = printer::statusMessage(printer::PrinterStatus::unreachable, name);
    // The log says why: a port held by another program is found at once there.
    return {JobOutcome::refused, message, printer::PrinterStatus::unreachable,
            message + " (" + link.error().message + ")"};
  }
  DirectJobOutcome outcome = runDirectJob(**link, clock_, times_, job, name);
  // A printer that told nothing during the job leaves the earlier status and time as they were.
  if (outcome.told) remember(turn, *outcome.told, outcome.printerAnswer);
  return std::move(outcome.report);
}

// Looks take the turn without being counted, so this can be 0 while a status question is under
// way.
std::size_t DirectPrinters::jobsAt(const DirectPrinter& printer) {
  Turn& turn = turnOf(printer);
  std::lock_guard lock(turn.mutex);
  return turn.waiting;
}

PrinterLook DirectPrinters::lookNow(const DirectPrinter& printer) {
  return look(printer, times_.listConnect);
}

PrinterLook DirectPrinters::lookIfIdle(const DirectPrinter& printer) {
  return look(printer, std::chrono::milliseconds(0));
}

PrinterLook DirectPrinters::look(const DirectPrinter& printer, std::chrono::milliseconds turnWait) {
  Turn& turn = turnOf(printer);
  std::unique_lock lock(turn.lock, std::defer_lock);
  // With a turnWait of 0 the deadline is already now, so the lock is taken only if it is free.
  // Otherwise the stored answer is returned with its old time, which shows the caller how fresh it
  // is.
  if (!lock.try_lock_until(std::chrono::steady_clock::now() + turnWait)) {
    return lastLook(printer);
  }
  auto link = printer.way->connect(times_.listConnect);
  if (!link) {
    remember(turn, printer::PrinterStatus::unreachable, std::nullopt);
  } else if (const auto told = askStatus(**link, clock_, times_.answer)) {
    remember(turn, told->status, told->printerAnswer);
  } else {
    // The link opened but no full answer came, so the status becomes unknown rather than
    // unreachable, and the old drawer answer is dropped.
    remember(turn, printer::PrinterStatus::unknown, std::nullopt);
  }
  return lastLook(printer);
}

// Takes only the mutex, so it does not wait for a job to finish. Without a stored answer or a
// drawer sense the drawer is unknown.
PrinterLook DirectPrinters::lastLook(const DirectPrinter& printer) {
  Turn& turn = turnOf(printer);
  std::lock_guard last(turn.mutex);
  PrinterLook look{turn.status, printer::DrawerState::unknown, turn.at};
  // Two names of one place share the printer, but each reads its drawer with its own sense.
  if (turn.printerAnswer && printer.drawerSense) {
    look.drawer = printer::drawerFromAnswer(*turn.printerAnswer, *printer.drawerSense);
  }
  return look;
}

std::vector<PrinterLook> DirectPrinters::looks() {
  // Sized before any thread starts, so each thread writes its own element and the vector never
  // moves under them. All are joined before `found` is returned, since they hold a reference to
  // it.
  std::vector<PrinterLook> found(printers_.size());
  std::vector<std::thread> asking;
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    asking.emplace_back([this, i, &found] { found[i] = lookNow(printers_[i]); });
  }
  for (auto& t : asking) t.join();
  return found;
}

std::vector<printer::PrinterStatus> DirectPrinters::statuses() {
  std::vector<printer::PrinterStatus> found;
  for (const PrinterLook& look : looks()) found.push_back(look.status);
  return found;
}

}  // namespace dravok::print::link
