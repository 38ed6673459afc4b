#pragma once
// How a receipt printer is, as the web application and the status page show it, and as a
// printer reached directly (network or serial) tells it through the real-time status commands
// (DLE EOT 1, 2 and 4).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dravok::printer {

enum class PrinterStatus {
  ready,
  paperLow,  // prints, but the roll is near its end
  paperOut,
  coverOpen,
  offline,
  unreachable,  // a printer reached directly that could not be: no connection, or no port
  unknown,      // nothing tells: a printer that does not answer status, or a queue that says none
  error,        // the printer or the spooler reports an error
};

// Every status, each once.
std::span<const PrinterStatus> allStatuses();
// The name the API gives it: "ready", "paper_low", "paper_out", ...
std::string_view statusName(PrinterStatus status);
// The Turkish words the status page shows for it.
std::string_view statusWords(PrinterStatus status);
// Whether a receipt can be sent to a printer in this status: ready, paper low and unknown ones
// print, the others are refused before anything is sent.
bool printable(PrinterStatus status);
// The Turkish refusal of a job to the named printer in this status ("Yazıcının kağıdı bitti:
// Kasa"), or the warning that goes with a receipt printed on paper near its end.
std::string statusMessage(PrinterStatus status, const std::string& printer);

// What a person must see to about the named printer in this status, its name first ("Mutfak
// yazıcısına ulaşılamıyor"); nothing for a printer that prints and needs no one (ready, or one
// that tells nothing of itself).
std::optional<std::string> statusProblem(PrinterStatus status, const std::string& printer);

// DLE EOT n, the real-time status request with n = 1 (printer), 2 (offline cause) or 4 (roll
// paper sensor); the printer answers each at once with one byte, even while it prints.
std::string statusRequest(int n);
// Whether a byte reads as an answer to a status request: bit 7 and bit 0 clear, bits 1 and 4
// set, as every answer of the three has them.
bool isStatusAnswer(std::uint8_t byte);
// Whether an answer to DLE EOT 1 says the printer is off line (it stopped: paper out, cover
// open, an error).
bool saysOffline(std::uint8_t printerAnswer);
// The printer's status from its answers to DLE EOT 1, 2 and 4 (each may be missing).
PrinterStatus statusFromAnswers(std::uint8_t printer, std::optional<std::uint8_t> offlineCause,
                                std::optional<std::uint8_t> paper);

}  // namespace dravok::printer
