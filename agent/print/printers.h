#pragma once
// Printer queues and raw documents through the spooler seam.

#include <string>
#include <string_view>
#include <vector>

#include "agent/print/spooler.h"
#include "common/json/json_codec.h"
#include "common/result.h"

namespace dravok::print {

struct PrinterInfo {
  std::string name;        // the queue name, usable as a job's printer
  bool isDefault = false;  // the user's default printer
};

// The queues in the spooler's order, the user's default marked; an empty list is a success. The
// error is the second enumeration's Windows error, without a prefix.
Result<std::vector<PrinterInfo>> listPrinters(Spooler& spooler);

// The default printer's name, "" when there is none or it cannot be read.
std::string defaultPrinter(Spooler& spooler);

// Sends `bytes` to the queue as one RAW document named `docName`. Success means the spooler
// accepted every byte. Every handle and started document or page is released on every path, in
// the reverse order of acquisition.
Status rawPrint(Spooler& spooler, const std::string& printer, const std::string& docName,
                std::string_view bytes);

}  // namespace dravok::print

template <>
struct dravok::JsonRecord<dravok::print::PrinterInfo> {
  static constexpr auto fields =
      std::make_tuple(jsonField("name", &print::PrinterInfo::name),
                      jsonField("default", &print::PrinterInfo::isDefault));
};
