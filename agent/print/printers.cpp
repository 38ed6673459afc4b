#include "agent/print/printers.h"

#include <cstring>
#include <utility>

#include "agent/print/case_fold.h"
#include "agent/print/utf16_ptr.h"
#include "common/utf.h"
#include "common/win_error.h"

namespace dravok {

namespace {

// Runs a release call when the scope ends, whichever way it ends.
template <class F>
class Release {
 public:
  explicit Release(F f) : f_(std::move(f)) {}
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;
  ~Release() { f_(); }

 private:
  F f_;
};

Error failed(const char* what, std::uint32_t code) {
  return Error{std::string(what) + " (" + winErrorText(code) + ")", code};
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
  return utf::fromUtf16(buffer);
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
    info.Name = utf16PtrToString(entry.pPrinterName);
    info.Default = !defaultName.empty() && text::equalFold(info.Name, defaultName);
    printers.push_back(std::move(info));
  }
  return printers;
}

Status rawPrint(Spooler& spooler, const std::string& printer, const std::string& docName,
                std::string_view bytes) {
  if (printer.find('\0') != std::string::npos) return Error{"invalid argument"};
  const std::u16string name = utf::toUtf16(printer);
  const std::u16string doc = utf::toUtf16(docName);

  PrinterHandle handle = nullptr;
  if (!spooler.openPrinter(name.c_str(), &handle, /*defaults=*/nullptr)) {
    return failed("yazıcı açılamadı", spooler.lastError());
  }
  Release closePrinter([&] { (void)spooler.closePrinter(handle); });

  const docInfo1 info{doc.c_str(), /*OutputFile=*/nullptr, u"RAW"};
  if (spooler.startDocPrinter(handle, 1, &info) == 0) {
    return failed("yazdırma başlatılamadı", spooler.lastError());
  }
  Release endDoc([&] { (void)spooler.endDocPrinter(handle); });

  if (!spooler.startPagePrinter(handle)) {
    return failed("sayfa başlatılamadı", spooler.lastError());
  }
  Release endPage([&] { (void)spooler.endPagePrinter(handle); });

  if (!bytes.empty()) {
    std::uint32_t written = 0;
    if (!spooler.writePrinter(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                              &written)) {
      return failed("yazıcıya yazılamadı", spooler.lastError());
    }
    if (written != bytes.size()) return Error{"veri tam gönderilemedi"};
  }
  return {};
}

}  // namespace dravok
