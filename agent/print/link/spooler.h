#pragma once
// The Windows print spooler (winspool.drv) as a seam: the eleven calls the agent makes, with their
// Windows meaning (non-zero result on success, the thread's last error after a failure). The
// logic above it (listing, the default printer, raw documents and their release order) runs
// against any implementation, a recording fake included.

#include <cstdint>
#include <memory>

namespace dravok::print::link {

using PrinterHandle = void*;

// DOC_INFO_1W.
struct DocInfo1 {
  const char16_t* DocName;
  const char16_t* OutputFile;  // null: to the printer, not to a file
  const char16_t* Datatype;
};

// PRINTER_INFO_4W: on x64, 24 bytes per entry.
struct PrinterInfo4 {
  char16_t* pPrinterName;
  char16_t* pServerName;
  std::uint32_t Attributes;
};

inline constexpr std::uint32_t kPrinterEnumLocal = 2;
inline constexpr std::uint32_t kPrinterEnumConnections = 4;

// SYSTEMTIME.
struct SystemTime {
  std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// JOB_INFO_1W: the job's state is its Status.
struct JobInfo1 {
  std::uint32_t JobId;
  char16_t* pPrinterName;
  char16_t* pMachineName;
  char16_t* pUserName;
  char16_t* pDocument;
  char16_t* pDatatype;
  char16_t* pStatus;
  std::uint32_t Status;
  std::uint32_t Priority;
  std::uint32_t Position;
  std::uint32_t TotalPages;
  std::uint32_t PagesPrinted;
  SystemTime Submitted;
};

// PRINTER_INFO_2W: the queue's state is its Status.
struct PrinterInfo2 {
  char16_t* pServerName;
  char16_t* pPrinterName;
  char16_t* pShareName;
  char16_t* pPortName;
  char16_t* pDriverName;
  char16_t* pComment;
  char16_t* pLocation;
  void* pDevMode;
  char16_t* pSepFile;
  char16_t* pPrintProcessor;
  char16_t* pDatatype;
  char16_t* pParameters;
  void* pSecurityDescriptor;
  std::uint32_t Attributes;
  std::uint32_t Priority;
  std::uint32_t DefaultPriority;
  std::uint32_t StartTime;
  std::uint32_t UntilTime;
  std::uint32_t Status;
  std::uint32_t cJobs;
  std::uint32_t AveragePPM;
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  // EnumPrintersW(flags, name, level, buffer, size, needed, returned)
  virtual int enumPrinters(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                           std::uint8_t* buffer, std::uint32_t size, std::uint32_t* needed,
                           std::uint32_t* returned) = 0;
  // GetDefaultPrinterW(buffer, size in units)
  virtual int getDefaultPrinter(char16_t* buffer, std::uint32_t* size) = 0;
  // OpenPrinterW(name, handle, defaults)
  virtual int openPrinter(const char16_t* name, PrinterHandle* handle, const void* defaults) = 0;
  // StartDocPrinterW(handle, level, doc info): the job number, 0 on failure.
  virtual std::uint32_t startDocPrinter(PrinterHandle handle, std::uint32_t level,
                                        const DocInfo1* doc) = 0;
  virtual int startPagePrinter(PrinterHandle handle) = 0;
  virtual int writePrinter(PrinterHandle handle, const void* data, std::uint32_t size,
                           std::uint32_t* written) = 0;
  virtual int endPagePrinter(PrinterHandle handle) = 0;
  virtual int endDocPrinter(PrinterHandle handle) = 0;
  virtual int closePrinter(PrinterHandle handle) = 0;
  // GetJobW(handle, job, level, buffer, size, needed): fails once the spooler no longer knows
  // the job.
  virtual int getJob(PrinterHandle handle, std::uint32_t job, std::uint32_t level,
                     std::uint8_t* buffer, std::uint32_t size, std::uint32_t* needed) = 0;
  // GetPrinterW(handle, level, buffer, size, needed)
  virtual int getPrinter(PrinterHandle handle, std::uint32_t level, std::uint8_t* buffer,
                         std::uint32_t size, std::uint32_t* needed) = 0;

  // The calling thread's last Windows error; read only right after a call that failed.
  virtual std::uint32_t lastError() = 0;
};

// A printer handle, closed through the spooler it came from.
struct PrinterHandleTraits {
  using Handle = PrinterHandle;
  static Handle invalid() noexcept { return nullptr; }
  void close(Handle h) const noexcept { (void)spooler->closePrinter(h); }
  Spooler* spooler = nullptr;
};

// The system's spooler: winspool.drv on Windows, a stand-in without printers elsewhere.
std::unique_ptr<Spooler> makeSystemSpooler();

// One system spooler for the whole process, made on first use.
Spooler& systemSpooler();

}  // namespace dravok::print::link
