#include "agent/print/link/printers.h"

#include <cstring>
#include <optional>
#include <vector>

#include "common/scope_exit.h"
#include "common/system/unique_handle.h"
#include "common/system/win_error.h"
#include "common/text/case_fold.h"
#include "common/text/utf.h"
#include "common/text/utf16_ptr.h"

namespace dravok::print::link {

namespace {

Error failed(const char* what, std::uint32_t code) {
  return Error{std::string(what) + " (" + winErrorText(code) + ")", code};
}

// ERROR_INVALID_PRINTER_NAME, as OpenPrinterW gives it for a queue that does not exist.
constexpr std::uint32_t kInvalidPrinterName = 1801;

// JOB_STATUS_* of JOB_INFO_1.
constexpr std::uint32_t kJobError = 0x2;
constexpr std::uint32_t kJobDeleting = 0x4;
constexpr std::uint32_t kJobOffline = 0x20;
constexpr std::uint32_t kJobPaperOut = 0x40;
constexpr std::uint32_t kJobPrinted = 0x80;
constexpr std::uint32_t kJobDeleted = 0x100;
constexpr std::uint32_t kJobBlocked = 0x200;
constexpr std::uint32_t kJobUserIntervention = 0x400;
constexpr std::uint32_t kJobComplete = 0x1000;

// PRINTER_STATUS_* of PRINTER_INFO_2.
constexpr std::uint32_t kQueuePaused = 0x1;
constexpr std::uint32_t kQueueError = 0x2;
constexpr std::uint32_t kQueuePaperJam = 0x8;
constexpr std::uint32_t kQueuePaperOut = 0x10;
constexpr std::uint32_t kQueuePaperProblem = 0x40;
constexpr std::uint32_t kQueueOffline = 0x80;
constexpr std::uint32_t kQueueNotAvailable = 0x1000;
constexpr std::uint32_t kQueueUserIntervention = 0x100000;
constexpr std::uint32_t kQueueDoorOpen = 0x400000;
constexpr std::uint32_t kQueueServerUnknown = 0x800000;

// A printer handle, closed through the spooler it came from; nothing when it cannot be opened.
using OwnedPrinter = UniqueHandle<PrinterHandleTraits>;

Result<OwnedPrinter> openQueue(Spooler& spooler, const std::string& printer) {
  if (printer.find('\0') != std::string::npos) return Error{"invalid argument"};
  const std::u16string name = utf8ToUtf16(printer);
  OwnedPrinter handle(nullptr, PrinterHandleTraits{&spooler});
  if (!spooler.openPrinter(name.c_str(), handle.receive(), /*defaults=*/nullptr)) {
    (void)handle.release();  // nothing was opened, whatever the call left in the handle
    return failed("yazıcı açılamadı", spooler.lastError());
  }
  return handle;
}

// A record the spooler fills (GetJobW, GetPrinterW): asked for its size first, then fetched.
template <class Info, class Call>
std::optional<Info> fetch(Call call) {
  std::uint32_t needed = 0;
  (void)call(nullptr, 0, &needed);
  if (needed < sizeof(Info)) return std::nullopt;
  std::vector<std::uint8_t> buffer(needed);
  if (!call(buffer.data(), needed, &needed)) return std::nullopt;
  Info info;
  std::memcpy(&info, buffer.data(), sizeof info);
  return info;
}

printer::PrinterStatus queueStatusOf(std::uint32_t status) {
  if (status & kQueueDoorOpen) return printer::PrinterStatus::coverOpen;
  if (status & kQueuePaperOut) return printer::PrinterStatus::paperOut;
  if (status & (kQueueError | kQueuePaperJam | kQueuePaperProblem | kQueueUserIntervention)) {
    return printer::PrinterStatus::error;
  }
  if (status & (kQueuePaused | kQueueOffline | kQueueNotAvailable | kQueueServerUnknown)) {
    return printer::PrinterStatus::offline;
  }
  return printer::PrinterStatus::ready;
}

}  // namespace

std::string defaultPrinter(Spooler& spooler) {
  std::uint32_t size = 0;
  (void)spooler.getDefaultPrinter(nullptr, &size);
  if (size == 0) return {};
  std::u16string buffer(size, u'\0');
  if (!spooler.getDefaultPrinter(buffer.data(), &size)) return {};
  const auto nul = buffer.find(u'\0');
  if (nul != std::u16string::npos) buffer.resize(nul);
  return utf16ToUtf8(buffer);
}

Result<std::vector<PrinterInfo>> listPrinters(Spooler& spooler) {
  constexpr std::uint32_t kFlags = kPrinterEnumLocal | kPrinterEnumConnections;
  std::uint32_t needed = 0, returned = 0;
  (void)spooler.enumPrinters(kFlags, nullptr, 4, nullptr, 0, &needed, &returned);
  if (needed == 0) return std::vector<PrinterInfo>{};

  std::vector<std::uint8_t> buffer(needed);
  returned = 0;
  if (!spooler.enumPrinters(kFlags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
    return winError(spooler.lastError());
  }

  const std::string defaultName = defaultPrinter(spooler);
  // A count beyond what the buffer holds is not believed: entries are read only inside it.
  const std::size_t count = std::min<std::size_t>(returned, buffer.size() / sizeof(PrinterInfo4));
  std::vector<PrinterInfo> printers;
  printers.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    PrinterInfo4 entry;
    std::memcpy(&entry, buffer.data() + k * sizeof(PrinterInfo4), sizeof entry);
    PrinterInfo info;
    info.name = utf16PtrToString(entry.pPrinterName);
    info.isDefault = !defaultName.empty() && equalFold(info.name, defaultName);
    info.kind = "spooler";
    printers.push_back(std::move(info));
  }
  return printers;
}

Error noSuchQueue() {
  return failed("yazıcı açılamadı", kInvalidPrinterName);
}

bool knownQueue(Spooler& spooler, const std::string& printer) {
  const auto printers = listPrinters(spooler);
  if (!printers) return false;
  for (const auto& p : *printers) {
    if (equalFold(p.name, printer)) return true;
  }
  return false;
}

printer::PrinterStatus queueStatus(Spooler& spooler, const std::string& printer) {
  auto handle = openQueue(spooler, printer);
  if (!handle) return printer::PrinterStatus::unknown;
  const auto info =
      fetch<PrinterInfo2>([&](std::uint8_t* buffer, std::uint32_t size, std::uint32_t* needed) {
        return spooler.getPrinter(handle->get(), 2, buffer, size, needed);
      });
  return info ? queueStatusOf(info->Status) : printer::PrinterStatus::unknown;
}

Result<std::uint32_t> rawPrint(Spooler& spooler, const std::string& printer,
                               const std::string& docName, std::string_view bytes) {
  if (printer.find('\0') != std::string::npos) return Error{"invalid argument"};
  const std::u16string doc = utf8ToUtf16(docName);

  // Released in reverse: the page, the document, then the handle, each only once started.
  auto opened = openQueue(spooler, printer);
  if (!opened) return opened.error();
  const OwnedPrinter handle = std::move(*opened);

  const DocInfo1 info{doc.c_str(), /*OutputFile=*/nullptr, u"RAW"};
  const std::uint32_t job = spooler.startDocPrinter(handle.get(), 1, &info);
  if (job == 0) return failed("yazdırma başlatılamadı", spooler.lastError());
  const ScopeExit endDoc([&] { (void)spooler.endDocPrinter(handle.get()); });

  if (!spooler.startPagePrinter(handle.get())) {
    return failed("sayfa başlatılamadı", spooler.lastError());
  }
  const ScopeExit endPage([&] { (void)spooler.endPagePrinter(handle.get()); });

  if (!bytes.empty()) {
    std::uint32_t written = 0;
    if (!spooler.writePrinter(handle.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                              &written)) {
      return failed("yazıcıya yazılamadı", spooler.lastError());
    }
    if (written != bytes.size()) return Error{"veri tam gönderilemedi"};
  }
  return job;
}

PrintReport followJob(Spooler& spooler, Clock& clock, const std::string& printer, std::uint32_t job,
                      std::chrono::milliseconds limit) {
  auto handle = openQueue(spooler, printer);
  if (!handle) return {};  // the spooler took the job; it cannot be followed
  const auto deadline = clock.now() + limit;
  for (;;) {
    const auto info =
        fetch<JobInfo1>([&](std::uint8_t* buffer, std::uint32_t size, std::uint32_t* needed) {
          return spooler.getJob(handle->get(), job, 1, buffer, size, needed);
        });
    // A job the spooler no longer knows has left the queue: printed, as the spooler sees it.
    if (!info || (info->Status & (kJobPrinted | kJobComplete))) return {};
    const std::uint32_t status = info->Status;
    if (status & (kJobDeleting | kJobDeleted)) {
      return {JobOutcome::failed, "Fiş yazıcı kuyruğundan silindi: " + printer,
              printer::PrinterStatus::error};
    }
    if (status & kJobPaperOut) {
      return {JobOutcome::failed, printer::statusMessage(printer::PrinterStatus::paperOut, printer),
              printer::PrinterStatus::paperOut};
    }
    if (status & kJobOffline) {
      return {JobOutcome::failed, printer::statusMessage(printer::PrinterStatus::offline, printer),
              printer::PrinterStatus::offline};
    }
    if (status & (kJobError | kJobBlocked | kJobUserIntervention)) {
      return {JobOutcome::failed, printer::statusMessage(printer::PrinterStatus::error, printer),
              printer::PrinterStatus::error};
    }
    if (clock.now() >= deadline) return {};
    clock.sleep(kJobFollowStep);
  }
}

}  // namespace dravok::print::link
