/*
 * Builds the DLE EOT status requests, reduces the printer's answer bytes to one PrinterStatus, and
 * gives each status its API name, its words and its message. The functions keep no state: a caller
 * sends a request, checks the byte that comes back with isStatusAnswer, and passes the answers
 * together to statusFromAnswers.
 */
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
// Two sensor bits, 0x20 and 0x40; either one set counts as paper out.
constexpr std::uint8_t kPaperEnd = 0x60;

// Each status with the name the API gives it and the words the status page shows.
struct StatusText {
  PrinterStatus status;
  std::string_view name;
  std::string_view words;
};
constexpr StatusText kStatusTexts[] = {
    {PrinterStatus::ready, "ready", "hazır"},
    {PrinterStatus::paperLow, "paper_low", "kağıt azaldı"},
    {PrinterStatus::paperOut, "paper_out", "kağıt bitti"},
    {PrinterStatus::coverOpen, "cover_open", "kapak açık"},
    {PrinterStatus::offline, "offline", "çevrim dışı"},
    {PrinterStatus::unreachable, "unreachable", "ulaşılamıyor"},
    {PrinterStatus::unknown, "unknown", "durumu bilinmiyor"},
    {PrinterStatus::error, "error", "hata bildiriyor"},
};

// The row textOf falls back on; the assertion below stops the build if reordering the table moves
// it.
constexpr std::size_t kUnknownText = 6;
static_assert(kStatusTexts[kUnknownText].status == PrinterStatus::unknown);

const StatusText& textOf(PrinterStatus status) {
  for (const StatusText& text : kStatusTexts) {
    if (text.status == status) return text;
  }
  return kStatusTexts[kUnknownText];
}

}  // namespace

std::string_view statusName(PrinterStatus status) {
  return textOf(status).name;
}

std::string_view statusWords(PrinterStatus status) {
  return textOf(status).words;
}

// Unknown counts as printable, so a printer whose status cannot be told is still tried.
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
    // Nothing to report: both give an empty message.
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
  // Checks only the fixed bits: 0 and 7 clear, 1 and 4 set. 0x12 and 0x1A (off line) both pass,
  // 0x00 does not.
  return (byte & 0x93) == 0x12;
}

bool saysOffline(std::uint8_t printerAnswer) {
  return (printerAnswer & kOffline) != 0;
}

// An absent answer rules nothing out, it is just skipped: 0x1A alone gives offline, while 0x1A
// with a cause of 0x16 gives coverOpen, since 0x16 has bit 0x04.
PrinterStatus statusFromAnswers(std::uint8_t printer, std::optional<std::uint8_t> offlineCause,
                                std::optional<std::uint8_t> paper) {
  // The cause first: a printer with its cover open or out of paper is off line as well.
  if (offlineCause && (*offlineCause & kCoverOpen)) return PrinterStatus::coverOpen;
  if ((paper && (*paper & kPaperEnd)) || (offlineCause && (*offlineCause & kStoppedAtPaperEnd))) {
    return PrinterStatus::paperOut;
  }
  if (offlineCause && (*offlineCause & kErrorOccurred)) return PrinterStatus::error;
  if (saysOffline(printer)) return PrinterStatus::offline;
  // Checked last, as a warning must not hide a state that stops printing: paper 0x1E gives
  // paperLow, but 0x7E has already returned paperOut.
  if (paper && (*paper & kPaperNearEnd)) return PrinterStatus::paperLow;
  return PrinterStatus::ready;
}

}  // namespace dravok::print
