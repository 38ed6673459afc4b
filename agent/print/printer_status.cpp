#include "agent/print/printer_status.h"

namespace dravok::print {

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

}  // namespace

std::string_view statusName(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::ready:
      return "ready";
    case PrinterStatus::paperLow:
      return "paper_low";
    case PrinterStatus::paperOut:
      return "paper_out";
    case PrinterStatus::coverOpen:
      return "cover_open";
    case PrinterStatus::offline:
      return "offline";
    case PrinterStatus::unreachable:
      return "unreachable";
    case PrinterStatus::unknown:
      return "unknown";
    case PrinterStatus::error:
      return "error";
  }
  return "unknown";
}

std::string_view statusWords(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::ready:
      return "hazır";
    case PrinterStatus::paperLow:
      return "kağıt azaldı";
    case PrinterStatus::paperOut:
      return "kağıt bitti";
    case PrinterStatus::coverOpen:
      return "kapak açık";
    case PrinterStatus::offline:
      return "çevrim dışı";
    case PrinterStatus::unreachable:
      return "ulaşılamıyor";
    case PrinterStatus::unknown:
      return "durumu bilinmiyor";
    case PrinterStatus::error:
      return "hata bildiriyor";
  }
  return "durumu bilinmiyor";
}

bool printable(PrinterStatus status) {
  return status == PrinterStatus::ready || status == PrinterStatus::paperLow ||
         status == PrinterStatus::unknown;
}

std::string statusMessage(PrinterStatus status, const std::string& printer) {
  switch (status) {
    case PrinterStatus::paperOut:
      return "Yazıcının kağıdı bitti: " + printer;
    case PrinterStatus::coverOpen:
      return "Yazıcının kapağı açık: " + printer;
    case PrinterStatus::offline:
      return "Yazıcı çevrim dışı: " + printer;
    case PrinterStatus::unreachable:
      return "Yazıcıya ulaşılamadı: " + printer;
    case PrinterStatus::error:
      return "Yazıcı hata bildiriyor: " + printer;
    case PrinterStatus::paperLow:
      return "Yazıcının kağıdı bitmek üzere: " + printer;
    case PrinterStatus::ready:
    case PrinterStatus::unknown:
      break;
  }
  return {};
}

std::string statusRequest(int n) {
  return std::string{kDle, kEot, static_cast<char>(n)};
}

bool isStatusAnswer(std::uint8_t byte) {
  return (byte & 0x93) == 0x12;
}

PrinterStatus statusFromAnswers(std::uint8_t printer, std::optional<std::uint8_t> offlineCause,
                                std::optional<std::uint8_t> paper) {
  // The cause first: a printer with its cover open or out of paper is off line as well.
  if (offlineCause && (*offlineCause & kCoverOpen)) return PrinterStatus::coverOpen;
  if ((paper && (*paper & kPaperEnd)) || (offlineCause && (*offlineCause & kStoppedAtPaperEnd))) {
    return PrinterStatus::paperOut;
  }
  if (offlineCause && (*offlineCause & kErrorOccurred)) return PrinterStatus::error;
  if (printer & kOffline) return PrinterStatus::offline;
  if (paper && (*paper & kPaperNearEnd)) return PrinterStatus::paperLow;
  return PrinterStatus::ready;
}

}  // namespace dravok::print
