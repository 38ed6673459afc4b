#include "agent/printer/printer_status.h"

#include <array>
#include <iterator>

namespace dravok::printer {

namespace {

constexpr char kDle = 0x10;
constexpr char kEot = 0x04;

// DLE EOT 1: the printer is off line.
constexpr std::uint8_t kOffline = 0x08;
// DLE EOT 2: why it is off line.
constexpr std::uint8_t kCoverOpen = 0x04;
constexpr std::uint8_t kStoppedAtPaperEnd = 0x20;
constexpr std::uint8_t kErrorOccurred = 0x40;
// DLE EOT 4: the roll paper sensors.
constexpr std::uint8_t kPaperNearEnd = 0x0C;
constexpr std::uint8_t kPaperEnd = 0x60;

// Each status in one row: the name the API gives it, the words the status page shows, the
// refusal of a job to a printer in it (or the warning of one printed in it), what monitoring
// says a person must see to, and whether a job goes to such a printer at all. "unknown" is the
// one a printer that tells nothing is in.
struct StatusRow {
  PrinterStatus status;
  std::string_view name;
  std::string_view words;
  std::string_view message;  // followed by the printer's name; empty when there is none
  std::string_view problem;  // after the printer's name; empty when nothing needs a person
  bool printable;
};
constexpr StatusRow kUnknownRow{
    PrinterStatus::unknown, "unknown", "durumu bilinmiyor", "", "", true};
constexpr StatusRow kStatuses[] = {
    {PrinterStatus::ready, "ready", "hazır", "", "", true},
    {PrinterStatus::paperLow, "paper_low", "kağıt azaldı",
     "Yazıcının kağıdı bitmek üzere: ", " yazıcısının kağıdı azaldı", true},
    {PrinterStatus::paperOut, "paper_out", "kağıt bitti",
     "Yazıcının kağıdı bitti: ", " yazıcısının kağıdı bitti", false},
    {PrinterStatus::coverOpen, "cover_open", "kapak açık",
     "Yazıcının kapağı açık: ", " yazıcısının kapağı açık", false},
    {PrinterStatus::offline, "offline", "çevrim dışı",
     "Yazıcı çevrim dışı: ", " yazıcısı çevrim dışı", false},
    {PrinterStatus::unreachable, "unreachable", "ulaşılamıyor",
     "Yazıcıya ulaşılamadı: ", " yazıcısına ulaşılamıyor", false},
    kUnknownRow,
    {PrinterStatus::error, "error", "hata bildiriyor",
     "Yazıcı hata bildiriyor: ", " yazıcısı hata bildiriyor", false},
};

const StatusRow& rowOf(PrinterStatus status) {
  for (const StatusRow& row : kStatuses) {
    if (row.status == status) return row;
  }
  return kUnknownRow;
}

// The statuses in the table's order.
constexpr auto kAllStatuses = [] {
  std::array<PrinterStatus, std::size(kStatuses)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = kStatuses[i].status;
  return out;
}();

}  // namespace

std::span<const PrinterStatus> allStatuses() {
  return kAllStatuses;
}

std::string_view statusName(PrinterStatus status) {
  return rowOf(status).name;
}

std::string_view statusWords(PrinterStatus status) {
  return rowOf(status).words;
}

bool printable(PrinterStatus status) {
  return rowOf(status).printable;
}

std::string statusMessage(PrinterStatus status, const std::string& printer) {
  const std::string_view message = rowOf(status).message;
  return message.empty() ? std::string() : std::string(message) + printer;
}

std::optional<std::string> statusProblem(PrinterStatus status, const std::string& printer) {
  const std::string_view problem = rowOf(status).problem;
  if (problem.empty()) return std::nullopt;
  return printer + std::string(problem);
}

std::string statusRequest(int n) {
  return std::string{kDle, kEot, static_cast<char>(n)};
}

bool isStatusAnswer(std::uint8_t byte) {
  return (byte & 0x93) == 0x12;
}

bool saysOffline(std::uint8_t printerAnswer) {
  return (printerAnswer & kOffline) != 0;
}

PrinterStatus statusFromAnswers(std::uint8_t printer, std::optional<std::uint8_t> offlineCause,
                                std::optional<std::uint8_t> paper) {
  // The cause first: a printer with its cover open or out of paper is off line as well.
  if (offlineCause && (*offlineCause & kCoverOpen)) return PrinterStatus::coverOpen;
  if ((paper && (*paper & kPaperEnd)) || (offlineCause && (*offlineCause & kStoppedAtPaperEnd))) {
    return PrinterStatus::paperOut;
  }
  if (offlineCause && (*offlineCause & kErrorOccurred)) return PrinterStatus::error;
  if (saysOffline(printer)) return PrinterStatus::offline;
  if (paper && (*paper & kPaperNearEnd)) return PrinterStatus::paperLow;
  return PrinterStatus::ready;
}

}  // namespace dravok::printer
