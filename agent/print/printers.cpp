#include "agent/print/printers.h"

#include <cstring>

#include "common/scope_exit.h"
#include "common/system/unique_handle.h"
#include "common/system/win_error.h"
#include "common/text/case_fold.h"
#include "common/text/utf.h"
#include "common/text/utf16_ptr.h"

namespace dravok::print {

namespace {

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
    printers.push_back(std::move(info));
  }
  return printers;
}

Status rawPrint(Spooler& spooler, const std::string& printer, const std::string& docName,
                std::string_view bytes) {
  if (printer.find('\0') != std::string::npos) return Error{"invalid argument"};
  const std::u16string name = utf8ToUtf16(printer);
  const std::u16string doc = utf8ToUtf16(docName);

  // Released in reverse: the page, the document, then the handle, each only once started.
  UniqueHandle<PrinterHandleTraits> handle(nullptr, PrinterHandleTraits{&spooler});
  if (!spooler.openPrinter(name.c_str(), handle.receive(), /*defaults=*/nullptr)) {
    (void)handle.release();  // nothing was opened, whatever the call left in the handle
    return failed("yazıcı açılamadı", spooler.lastError());
  }

  const DocInfo1 info{doc.c_str(), /*OutputFile=*/nullptr, u"RAW"};
  if (spooler.startDocPrinter(handle.get(), 1, &info) == 0) {
    return failed("yazdırma başlatılamadı", spooler.lastError());
  }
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
  return {};
}

}  // namespace dravok::print
