#include "agent/print/link/network_printers.h"

#include <optional>
#include <thread>

#include "common/text/ascii.h"
#include "common/text/case_fold.h"

namespace dravok::print::link {

namespace {

bool sameAddress(const NetworkAddress& a, const NetworkAddress& b) {
  return a.port == b.port && equalsIgnoreAsciiCase(a.host, b.host);
}

std::string busyMessage(const std::string& printer) {
  return "Yazıcı meşgul: " + printer + ". Önceki fişler yazdırılıyor; biraz sonra yeniden deneyin.";
}

}  // namespace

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
                                 NetworkTimes times, Clock& clock)
    : printers_(std::move(printers)), connector_(connector), times_(times), clock_(clock) {
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    std::shared_ptr<Turn> turn;
    for (std::size_t j = 0; j < i && !turn; ++j) {
      if (sameAddress(printers_[j].address, printers_[i].address)) turn = turns_[j];
    }
    turns_.push_back(turn ? turn : std::make_shared<Turn>());
  }
}

const NetworkPrinter* NetworkPrinters::find(const std::string& name) const {
  for (const auto& p : printers_) {
    if (equalFold(p.name, name)) return &p;
  }
  return nullptr;
}

NetworkPrinters::Turn& NetworkPrinters::turnOf(const NetworkPrinter& printer) {
  return *turns_[static_cast<std::size_t>(&printer - printers_.data())];
}

void NetworkPrinters::remember(Turn& turn, printer::PrinterStatus status) {
  std::lock_guard lock(turn.mutex);
  turn.last = status;
}

PrintReport NetworkPrinters::send(const NetworkPrinter& printer, const JobBytes& job) {
  Turn& turn = turnOf(printer);
  const std::string& name = printer.name;
  {
    std::lock_guard lock(turn.mutex);
    if (turn.waiting >= kMostWaitingJobs + 1)
      return {JobOutcome::busy, busyMessage(name), std::nullopt};
    ++turn.waiting;
  }
  const bool mine = turn.lock.try_lock_until(std::chrono::steady_clock::now() + times_.turn);
  {
    std::lock_guard lock(turn.mutex);
    if (!mine) --turn.waiting;
  }
  if (!mine) return {JobOutcome::busy, busyMessage(name), std::nullopt};
  std::lock_guard held(turn.lock, std::adopt_lock);
  struct Leave {
    Turn& turn;
    ~Leave() {
      std::lock_guard lock(turn.mutex);
      --turn.waiting;
    }
  } leave{turn};

  auto link = connector_.connect(printer.address, times_.connect);
  if (!link) {
    remember(turn, printer::PrinterStatus::unreachable);
    return {JobOutcome::refused, printer::statusMessage(printer::PrinterStatus::unreachable, name),
            printer::PrinterStatus::unreachable};
  }
  NetworkJobOutcome outcome = runNetworkJob(**link, clock_, times_, job, name);
  if (outcome.told) remember(turn, *outcome.told);
  return std::move(outcome.report);
}

printer::PrinterStatus NetworkPrinters::statusOf(const NetworkPrinter& printer) {
  return statusNow(printer, turnOf(printer));
}

std::size_t NetworkPrinters::jobsAt(const NetworkPrinter& printer) {
  Turn& turn = turnOf(printer);
  std::lock_guard lock(turn.mutex);
  return turn.waiting;
}

printer::PrinterStatus NetworkPrinters::statusNow(const NetworkPrinter& printer, Turn& turn) {
  std::unique_lock lock(turn.lock, std::defer_lock);
  if (!lock.try_lock_until(std::chrono::steady_clock::now() + times_.listConnect)) {
    std::lock_guard last(turn.mutex);
    return turn.last;
  }
  auto link = connector_.connect(printer.address, times_.listConnect);
  const printer::PrinterStatus status =
      !link ? printer::PrinterStatus::unreachable
            : askStatus(**link, clock_, times_.answer).value_or(printer::PrinterStatus::unknown);
  remember(turn, status);
  return status;
}

std::vector<printer::PrinterStatus> NetworkPrinters::statuses() {
  std::vector<printer::PrinterStatus> found(printers_.size(), printer::PrinterStatus::unknown);
  std::vector<std::thread> asking;
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    asking.emplace_back([this, i, &found] { found[i] = statusNow(printers_[i], *turns_[i]); });
  }
  for (auto& t : asking) t.join();
  return found;
}

}  // namespace dravok::print::link
