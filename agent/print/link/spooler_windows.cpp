// winspool.drv, loaded and resolved by name on first use; the nine entry points are then only read.
#include <windows.h>
#include <winspool.h>

#include <cstddef>
#include <mutex>

#include "agent/print/link/spooler.h"
#include "common/system/proc_table.h"

namespace dravok::print::link {

// WinSpooler hands the header's own types to winspool through pointer casts, which holds only
// while sizes and field offsets agree. These checks stop the build when they do not; the Status
// offsets also catch fields shifted in the middle of a structure.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
static_assert(sizeof(DWORD) == sizeof(std::uint32_t));
static_assert(sizeof(PRINTER_INFO_4W) == sizeof(PrinterInfo4));
static_assert(offsetof(PRINTER_INFO_4W, pPrinterName) == offsetof(PrinterInfo4, pPrinterName));
static_assert(sizeof(DOC_INFO_1W) == sizeof(DocInfo1));
static_assert(sizeof(JOB_INFO_1W) == sizeof(JobInfo1));
static_assert(offsetof(JOB_INFO_1W, Status) == offsetof(JobInfo1, Status));
static_assert(sizeof(PRINTER_INFO_2W) == sizeof(PrinterInfo2));
static_assert(offsetof(PRINTER_INFO_2W, Status) == offsetof(PrinterInfo2, Status));

namespace {

// The entry points, with their signatures taken from the SDK's declarations by decltype, which
// names the functions without calling or linking them. A pointer still null means its name was not
// resolved.
struct WinspoolApi {
  decltype(&::EnumPrintersW) enumPrinters = nullptr;
  decltype(&::GetDefaultPrinterW) getDefaultPrinter = nullptr;
  decltype(&::OpenPrinterW) openPrinter = nullptr;
  decltype(&::StartDocPrinterW) startDocPrinter = nullptr;
  decltype(&::StartPagePrinter) startPagePrinter = nullptr;
  decltype(&::WritePrinter) writePrinter = nullptr;
  decltype(&::EndPagePrinter) endPagePrinter = nullptr;
  decltype(&::EndDocPrinter) endDocPrinter = nullptr;
  decltype(&::ClosePrinter) closePrinter = nullptr;
  decltype(&::GetJobW) getJob = nullptr;
  decltype(&::GetPrinterW) getPrinter = nullptr;
  DWORD loadError = 0;  // why the library or an entry point is missing
};

// Fills the table under call_once and returns it even when loading failed. Threads arriving during
// the first call wait for it; later ones read without a lock, since nothing writes the table
// afterwards. A failed load is not tried again in this process, because the lambda returns
// normally and call_once counts that as done.
const WinspoolApi& winspool() {
  static WinspoolApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept loaded for the life of the process.
    const HMODULE module = LoadLibraryW(L"winspool.drv");
    if (module == nullptr) {
      // Saved at once, before another Windows call on this thread can replace it.
      api.loadError = GetLastError();
      return;
    }
    const char* missing = resolveProcs(module, {{"EnumPrintersW", api.enumPrinters},
                                                {"GetDefaultPrinterW", api.getDefaultPrinter},
                                                {"OpenPrinterW", api.openPrinter},
                                                {"StartDocPrinterW", api.startDocPrinter},
                                                {"StartPagePrinter", api.startPagePrinter},
                                                {"WritePrinter", api.writePrinter},
                                                {"EndPagePrinter", api.endPagePrinter},
                                                {"EndDocPrinter", api.endDocPrinter},
                                                {"ClosePrinter", api.closePrinter},
                                                {"GetJobW", api.getJob},
                                                {"GetPrinterW", api.getPrinter}});
    // This does not disable the whole table: each method tests its own pointer, so the calls that
    // were resolved keep working.
    if (missing != nullptr) api.loadError = ERROR_PROC_NOT_FOUND;
  });
  return api;
}

// A call whose entry point could not be resolved fails like the call itself would, with the
// reason as the thread's last error.
template <class Fn>
bool missing(const WinspoolApi& api, Fn fn) {
  if (fn != nullptr) return false;
  // The load may have failed on another thread, whose last error this one cannot see, so the saved
  // code is set again for each call. If the library was not found (126), every later call on any
  // thread reports 126. The fallback keeps a failure from being reported with code 0.
  SetLastError(api.loadError != 0 ? api.loadError : ERROR_PROC_NOT_FOUND);
  return true;
}

// Changes only the pointer's type, because winspool declares its input strings without const.
// Nothing is copied, so the text must outlive the call, and null stays null, which DocInfo1's
// OutputFile relies on.
LPWSTR wide(const char16_t* s) {
  return const_cast<LPWSTR>(reinterpret_cast<const wchar_t*>(s));
}

// Holds no state of its own: each call fetches the shared table, returns 0 if its entry point is
// missing, and otherwise passes its arguments on. Callers need not tell the two kinds of failure
// apart, since both leave their reason in lastError().
class WinSpooler final : public Spooler {
 public:
  int enumPrinters(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                   std::uint8_t* buffer, std::uint32_t size, std::uint32_t* needed,
                   std::uint32_t* returned) override {
    const auto& api = winspool();
    if (missing(api, api.enumPrinters)) return 0;
    // The two counts are written straight into the caller's integers; the DWORD size check above
    // is what allows it.
    return api.enumPrinters(flags, wide(name), level, buffer, size,
                            reinterpret_cast<DWORD*>(needed), reinterpret_cast<DWORD*>(returned));
  }

  int getDefaultPrinter(char16_t* buffer, std::uint32_t* size) override {
    const auto& api = winspool();
    if (missing(api, api.getDefaultPrinter)) return 0;
    return api.getDefaultPrinter(reinterpret_cast<wchar_t*>(buffer),
                                 reinterpret_cast<DWORD*>(size));
  }

  int openPrinter(const char16_t* name, PrinterHandle* handle, const void* defaults) override {
    const auto& api = winspool();
    if (missing(api, api.openPrinter)) return 0;
    HANDLE h = nullptr;
    const BOOL ok = api.openPrinter(wide(name), &h,
                                    static_cast<LPPRINTER_DEFAULTSW>(const_cast<void*>(defaults)));
    *handle = ok ? h : nullptr;
    return ok;
  }

  std::uint32_t startDocPrinter(PrinterHandle handle, std::uint32_t level,
                                const DocInfo1* doc) override {
    const auto& api = winspool();
    if (missing(api, api.startDocPrinter)) return 0;
    // Built afresh as the SDK's structure, borrowing the caller's strings for the length of the
    // call. The doc pointer is read without a check, so it may not be null, and the structure has
    // the level 1 layout whatever level is passed.
    DOC_INFO_1W info{/*pDocName=*/wide(doc->DocName), /*pOutputFile=*/wide(doc->OutputFile),
                     /*pDatatype=*/wide(doc->Datatype)};
    return api.startDocPrinter(handle, level, reinterpret_cast<LPBYTE>(&info));
  }

  int startPagePrinter(PrinterHandle handle) override {
    const auto& api = winspool();
    if (missing(api, api.startPagePrinter)) return 0;
    return api.startPagePrinter(handle);
  }

  int writePrinter(PrinterHandle handle, const void* data, std::uint32_t size,
                   std::uint32_t* written) override {
    const auto& api = winspool();
    if (missing(api, api.writePrinter)) return 0;
    // WritePrinter takes a pointer to non-const data, hence the cast. The count it accepted comes
    // back through written, separately from the result.
    return api.writePrinter(handle, const_cast<void*>(data), size,
                            reinterpret_cast<DWORD*>(written));
  }

  int endPagePrinter(PrinterHandle handle) override {
    const auto& api = winspool();
    if (missing(api, api.endPagePrinter)) return 0;
    return api.endPagePrinter(handle);
  }

  int endDocPrinter(PrinterHandle handle) override {
    const auto& api = winspool();
    if (missing(api, api.endDocPrinter)) return 0;
    return api.endDocPrinter(handle);
  }

  int closePrinter(PrinterHandle handle) override {
    const auto& api = winspool();
    if (missing(api, api.closePrinter)) return 0;
    // PrinterHandleTraits::close ends up here and drops the result, so a failed close is seen only
    // by those who call this directly.
    return api.closePrinter(handle);
  }

  int getJob(PrinterHandle handle, std::uint32_t job, std::uint32_t level, std::uint8_t* buffer,
             std::uint32_t size, std::uint32_t* needed) override {
    const auto& api = winspool();
    if (missing(api, api.getJob)) return 0;
    return api.getJob(handle, job, level, buffer, size, reinterpret_cast<DWORD*>(needed));
  }

  int getPrinter(PrinterHandle handle, std::uint32_t level, std::uint8_t* buffer,
                 std::uint32_t size, std::uint32_t* needed) override {
    const auto& api = winspool();
    if (missing(api, api.getPrinter)) return 0;
    return api.getPrinter(handle, level, buffer, size, reinterpret_cast<DWORD*>(needed));
  }

  // Covers both a failed winspool call and an unresolved one, for which missing() set the code.
  // Any Windows call made in between may change the value.
  std::uint32_t lastError() override { return GetLastError(); }
};

}  // namespace

std::unique_ptr<Spooler> makeSystemSpooler() {
  return std::make_unique<WinSpooler>();
}

}  // namespace dravok::print::link
