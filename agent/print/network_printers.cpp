/*
 * Sends receipts to network printers and reports their state, one conversation per printer at a
 * time. A receipt is framed by status questions: one round before, which can refuse the job, and
 * one after, which tells whether it may have come out incomplete. Each printer has a Turn, whose
 * lock covers a whole conversation and whose last known status has a separate mutex. Listing can
 * therefore show a busy printer's last status without waiting for its receipt to finish.
 */
#include "agent/print/network_printers.h"

#include <optional>
#include <thread>

#include "common/text/case_fold.h"

namespace dravok::print {

namespace {

// Sends one request and reads a single byte. A failed write, a failed read, silence and a byte
// that is no status answer all give nullopt, so callers cannot tell them apart.
std::optional<std::uint8_t> answerTo(PrinterLink& link, int request,
                                     std::chrono::milliseconds limit) {
  if (!link.write(statusRequest(request), limit)) return std::nullopt;
  const auto got = link.read(1, limit);
  if (!got || got->empty()) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>((*got)[0]);
  if (!isStatusAnswer(byte)) return std::nullopt;
  return byte;
}

std::string incomplete(PrinterStatus status, const std::string& printer) {
  return "Fiş yazdırılırken yazıcıda sorun çıktı (" + std::string(statusWords(status)) +
         "): " + printer + ". Fiş eksik çıkmış olabilir; yazıcıyı kontrol edin.";
}

}  // namespace

// Asks requests 1, 2 and 4 in order, each only if the one before was answered, so a silent printer
// costs one wait and not three. Without an answer to 1 there is no status; if only 1 is answered,
// 4 is not asked and the status is judged with both others empty.
std::optional<PrinterStatus> askStatus(PrinterLink& link, std::chrono::milliseconds first,
                                       std::chrono::milliseconds each) {
  const auto printer = answerTo(link, 1, first);
  if (!printer) return std::nullopt;
  const auto cause = answerTo(link, 2, each);
  const auto paper = cause ? answerTo(link, 4, each) : std::nullopt;
  return statusFromAnswers(*printer, cause, paper);
}

// Keeps the settings' order. Entries with an unreadable address or a name already taken are
// reported through skipped and left out; of two equal names the first stays. An entry dropped for
// its address does not reserve its name.
std::vector<NetworkPrinter> networkPrintersOf(
    const std::vector<core::NetworkPrinterSetting>& settings,
    const std::function<void(std::string_view)>& skipped) {
  std::vector<NetworkPrinter> printers;
  for (const auto& setting : settings) {
    const auto address = parseNetworkAddress(setting.address);
    if (!address) {
      skipped(setting.name + ": adres okunamadı (" + setting.address + ")");
      continue;
    }
    bool twice = false;
    for (const auto& p : printers) twice = twice || equalFold(p.name, setting.name);
    if (twice) {
      skipped(setting.name + ": bu ad bir kez daha verilmiş");
      continue;
    }
    printers.push_back({setting.name, *address});
  }
  return printers;
}

NetworkPrinters::NetworkPrinters(std::vector<NetworkPrinter> printers, PrinterConnector& connector,
                                 NetworkTimes times)
    : printers_(std::move(printers)), connector_(connector), times_(times) {
  // One Turn for each printer, at the same index; turnOf and statuses depend on that match.
  for (std::size_t i = 0; i < printers_.size(); ++i) turns_.push_back(std::make_unique<Turn>());
}

// Returns a pointer into printers_, which is the form turnOf needs; null when no name matches.
const NetworkPrinter* NetworkPrinters::find(const std::string& name) const {
  for (const auto& p : printers_) {
    if (equalFold(p.name, name)) return &p;
  }
  return nullptr;
}

NetworkPrinters::Turn& NetworkPrinters::turnOf(const NetworkPrinter& printer) {
  // The index comes from the element's position in memory: the third printer gives 2. The
  // reference must therefore be to an element of printers_, not to a copy.
  return *turns_[static_cast<std::size_t>(&printer - printers_.data())];
}

// Takes only lastMutex, and briefly, so the status can be stored while turn.lock is held for a
// long job.
void NetworkPrinters::remember(Turn& turn, PrinterStatus status) {
  std::lock_guard lock(turn.lastMutex);
  turn.last = status;
}

// Holds the printer's lock from connecting to the last answer, so other receipts and status
// questions wait their turn. A 503 means the receipt was not started; a 500 means some of it may
// have been printed.
PrintReport NetworkPrinters::send(const NetworkPrinter& printer, std::string_view bytes) {
  Turn& turn = turnOf(printer);
  std::lock_guard lock(turn.lock);
  const std::string& name = printer.name;
  auto link = connector_.connect(printer.address, times_.connect);
  if (!link) {
    remember(turn, PrinterStatus::unreachable);
    return {503, statusMessage(PrinterStatus::unreachable, name), PrinterStatus::unreachable};
  }
  const std::optional<PrinterStatus> before = askStatus(**link, times_.answer, times_.answer);
  // A printer that does not answer keeps its remembered status and still gets the receipt.
  if (before) remember(turn, *before);
  if (before && !printable(*before)) return {503, statusMessage(*before, name), *before};

  if (!(*link)->write(bytes, times_.write)) {
    return {500,
            "Fiş yazıcıya tam gönderilemedi: " + name +
                ". Fiş eksik çıkmış olabilir; yazıcıyı kontrol edin.",
            std::nullopt};
  }
  // A printer that tells nothing of itself prints as before.
  if (!before) return {};

  // A late answer from before the receipt is not taken for one after it.
  (void)(*link)->read(64, std::chrono::milliseconds(2));
  // It answered before: silent now, it went away during the receipt.
  const PrinterStatus after =
      askStatus(**link, times_.answerAfter, times_.answer).value_or(PrinterStatus::offline);
  remember(turn, after);
  if (!printable(after)) return {500, incomplete(after, name), after};
  // Low paper still counts as printed: the result is 200, with the warning as its message.
  if (after == PrinterStatus::paperLow) {
    return {200, statusMessage(PrinterStatus::paperLow, name), after};
  }
  return {200, "", after};
}

// Waits at most listConnect for the printer's turn, then falls back on the last remembered status.
// With the turn in hand, no connection means unreachable, while a connection without answers means
// unknown.
PrinterStatus NetworkPrinters::statusNow(const NetworkPrinter& printer, Turn& turn) {
  std::unique_lock lock(turn.lock, std::defer_lock);
  if (!lock.try_lock_until(std::chrono::steady_clock::now() + times_.listConnect)) {
    std::lock_guard last(turn.lastMutex);
    return turn.last;
  }
  auto link = connector_.connect(printer.address, times_.listConnect);
  const PrinterStatus status =
      !link ? PrinterStatus::unreachable
            : askStatus(**link, times_.answer, times_.answer).value_or(PrinterStatus::unknown);
  remember(turn, status);
  return status;
}

// Asks each printer on its own thread, so the list takes about as long as the slowest one, not the
// sum. Each thread writes only its own element of found, and all are joined before it is returned.
std::vector<PrinterStatus> NetworkPrinters::statuses() {
  std::vector<PrinterStatus> found(printers_.size(), PrinterStatus::unknown);
  std::vector<std::thread> asking;
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    asking.emplace_back([this, i, &found] { found[i] = statusNow(printers_[i], *turns_[i]); });
  }
  for (auto& t : asking) t.join();
  return found;
}

}  // namespace dravok::print
