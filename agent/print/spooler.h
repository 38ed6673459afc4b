#pragma once
// The Windows print spooler (winspool.drv) as a seam: the nine calls the agent makes, with their
// Windows meaning (non-zero result on success, the thread's last error after a failure). The
// logic above it (listing, the default printer, raw documents and their release order) runs
// against any implementation, a recording fake included.

#include <cstdint>
#include <memory>

namespace dravok::print {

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

}  // namespace dravok::print
