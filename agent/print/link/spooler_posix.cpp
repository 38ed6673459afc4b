// The native build has no Windows spooler: no queues, no default, and every queue name unknown.
#include "agent/print/link/spooler.h"

namespace dravok::print::link {

namespace {

// The numbers Windows gives these errors, so that a caller comparing lastError() meets the same
// values on either build.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorInvalidPrinterName = 1801;

// Kept per thread, as Windows keeps its own: a failure on one thread does not overwrite the code
// another is about to read. A call that succeeds leaves the old code in place.
thread_local std::uint32_t lastSpoolerError = 0;

// Returns the 0 that means failure in the Spooler calls, so a method can record its code and fail
// in one expression.
int fail(std::uint32_t code) {
  lastSpoolerError = code;
  return 0;
}

class NoSpooler final : public Spooler {
 public:
  // Success with nothing found: both counts are written without a check, so neither pointer may be
  // null.
  int enumPrinters(std::uint32_t, const char16_t*, std::uint32_t, std::uint8_t*, std::uint32_t,
                   std::uint32_t* needed, std::uint32_t* returned) override {
    *needed = 0;
    *returned = 0;
    return 1;
  }
  int getDefaultPrinter(char16_t*, std::uint32_t*) override { return fail(kErrorFileNotFound); }
  // With the handle nulled and the open failed, no caller gets a handle from here; that is why the
  // calls taking one answer with the invalid handle code.
  int openPrinter(const char16_t*, PrinterHandle* handle, const void*) override {
    *handle = nullptr;
    return fail(kErrorInvalidPrinterName);
  }
  std::uint32_t startDocPrinter(PrinterHandle, std::uint32_t, const DocInfo1*) override {
    // The 0 from fail() doubles as the job number that stands for failure.
    return static_cast<std::uint32_t>(fail(kErrorInvalidHandle));
  }
  int startPagePrinter(PrinterHandle) override { return fail(kErrorInvalidHandle); }
  int writePrinter(PrinterHandle, const void*, std::uint32_t, std::uint32_t*) override {
    return fail(kErrorInvalidHandle);
  }
  int endPagePrinter(PrinterHandle) override { return fail(kErrorInvalidHandle); }
  int endDocPrinter(PrinterHandle) override { return fail(kErrorInvalidHandle); }
  int closePrinter(PrinterHandle) override { return fail(kErrorInvalidHandle); }
  int getJob(PrinterHandle, std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t,
             std::uint32_t*) override {
    return fail(kErrorInvalidHandle);
  }
  int getPrinter(PrinterHandle, std::uint32_t, std::uint8_t*, std::uint32_t,
                 std::uint32_t*) override {
    return fail(kErrorInvalidHandle);
  }
  std::uint32_t lastError() override { return lastSpoolerError; }
};

}  // namespace

std::unique_ptr<Spooler> makeSystemSpooler() {
  return std::make_unique<NoSpooler>();
}

}  // namespace dravok::print::link
