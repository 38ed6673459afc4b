#pragma once
// A spooler that records every call, holds a configurable list of queues and fails the calls a
// test arms in `failures` (by function name, e.g. "WritePrinter") with the armed Windows code.

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/print/link/spooler.h"
#include "common/text/utf.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::print::link {

class FakeSpooler : public Spooler {
 public:
  struct Document {
    std::string printer;
    std::string name;
    std::string bytes;
  };

  // Queues, in the order the enumeration reports them (UTF-16, as the spooler holds them).
  std::vector<std::u16string> queues;
  std::optional<std::u16string> defaultName;

  dravok::testing::FakeFailures failures;      // the code of an armed error becomes the last error
  bool shortWrite = false;                     // WritePrinter succeeds but reports one byte less
  std::optional<std::uint32_t> reportedCount;  // what the enumeration says it returned

  std::vector<std::string> calls;
  std::vector<Document> documents;  // one per successful StartDocPrinterW
  // What GetJobW reports of a job on each call after the document ended, in turn; once they are
  // used up (or without any), the spooler no longer knows the job, as after it printed.
  std::vector<std::uint32_t> jobStatuses;
  // What GetPrinterW level 2 reports as each queue's Status (by name); 0 for the others.
  std::map<std::string, std::uint32_t> queueStatuses;

  static constexpr std::uint32_t kBadHandleError = 6;

  int enumPrinters(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                   std::uint8_t* buffer, std::uint32_t size, std::uint32_t* needed,
                   std::uint32_t* returned) override {
    const auto failure = record(
        "EnumPrintersW", "EnumPrintersW(" + std::to_string(flags) + ", " +
                             (name ? "name" : "null") + ", " + std::to_string(level) + ", " +
                             (buffer ? "buffer" : "null") + ", " + std::to_string(size) + ")");
    const std::size_t recordBytes = queues.size() * sizeof(PrinterInfo4);
    std::size_t total = recordBytes;
    for (const auto& q : queues) total += (q.size() + 1) * sizeof(char16_t);
    *needed = static_cast<std::uint32_t>(total);
    if (failed(failure)) return 0;
    if (buffer == nullptr || size < total) {
      error_ = 122;  // ERROR_INSUFFICIENT_BUFFER
      return 0;
    }
    // Records first, their names after them, all inside the caller's buffer.
    std::size_t textAt = recordBytes;
    for (std::size_t k = 0; k < queues.size(); ++k) {
      auto* text = reinterpret_cast<char16_t*>(buffer + textAt);
      std::memcpy(text, queues[k].c_str(), (queues[k].size() + 1) * sizeof(char16_t));
      PrinterInfo4 record{text, nullptr, 0};
      std::memcpy(buffer + k * sizeof(PrinterInfo4), &record, sizeof record);
      textAt += (queues[k].size() + 1) * sizeof(char16_t);
    }
    *returned = reportedCount.value_or(static_cast<std::uint32_t>(queues.size()));
    return 1;
  }

  int getDefaultPrinter(char16_t* buffer, std::uint32_t* size) override {
    const auto failure = record("GetDefaultPrinterW", std::string("GetDefaultPrinterW(") +
                                                          (buffer ? "buffer" : "null") + ", " +
                                                          std::to_string(*size) + ")");
    // An armed call fails whichever of its two uses (size query or fetch) it is.
    if (failed(failure)) return 0;
    if (!defaultName) {
      error_ = 2;  // ERROR_FILE_NOT_FOUND
      return 0;
    }
    const auto units = static_cast<std::uint32_t>(defaultName->size() + 1);
    if (buffer == nullptr || *size < units) {
      *size = units;
      error_ = 122;
      return 0;
    }
    std::memcpy(buffer, defaultName->c_str(), units * sizeof(char16_t));
    return 1;
  }

  int openPrinter(const char16_t* name, PrinterHandle* handle, const void* defaults) override {
    const std::string printer = utf16ToUtf8(name);
    if (failed(record("OpenPrinterW",
                      "OpenPrinterW(" + printer + (defaults ? ", defaults)" : ", null)")))) {
      return 0;
    }
    *handle = kHandle;
    printer_ = printer;
    return 1;
  }

  std::uint32_t startDocPrinter(PrinterHandle handle, std::uint32_t level,
                                const DocInfo1* doc) override {
    const std::string docName = utf16ToUtf8(doc->DocName);
    const auto failure = record(
        "StartDocPrinterW", "StartDocPrinterW(" + std::to_string(level) + ", " + docName + ", " +
                                (doc->OutputFile ? utf16ToUtf8(doc->OutputFile) : "null") + ", " +
                                (doc->Datatype ? utf16ToUtf8(doc->Datatype) : "null") + ")");
    if (!checkHandle(handle) || failed(failure)) return 0;
    documents.push_back({printer_, docName, {}});
    return static_cast<std::uint32_t>(documents.size());
  }

  int startPagePrinter(PrinterHandle handle) override {
    const auto failure = record("StartPagePrinter", "StartPagePrinter");
    return checkHandle(handle) && !failed(failure);
  }

  int writePrinter(PrinterHandle handle, const void* data, std::uint32_t size,
                   std::uint32_t* written) override {
    const auto failure = record("WritePrinter", "WritePrinter(" + std::to_string(size) + ")");
    if (!checkHandle(handle) || failed(failure)) return 0;
    *written = shortWrite ? size - 1 : size;
    documents.back().bytes.append(static_cast<const char*>(data), *written);
    return 1;
  }

  int endPagePrinter(PrinterHandle handle) override {
    const auto failure = record("EndPagePrinter", "EndPagePrinter");
    return checkHandle(handle) && !failed(failure);
  }
  int endDocPrinter(PrinterHandle handle) override {
    const auto failure = record("EndDocPrinter", "EndDocPrinter");
    return checkHandle(handle) && !failed(failure);
  }
  int closePrinter(PrinterHandle handle) override {
    const auto failure = record("ClosePrinter", "ClosePrinter");
    return checkHandle(handle) && !failed(failure);
  }

  int getJob(PrinterHandle handle, std::uint32_t job, std::uint32_t level, std::uint8_t* buffer,
             std::uint32_t size, std::uint32_t* needed) override {
    const auto failure =
        record("GetJobW", "GetJobW(" + std::to_string(job) + ", " + std::to_string(level) + ")");
    if (!checkHandle(handle) || failed(failure)) return 0;
    if (jobStatusesTaken_ >= jobStatuses.size()) {
      error_ = 87;  // ERROR_INVALID_PARAMETER: no such job
      return 0;
    }
    *needed = sizeof(JobInfo1);
    if (buffer == nullptr || size < sizeof(JobInfo1)) {
      error_ = 122;
      return 0;
    }
    JobInfo1 info{};
    info.JobId = job;
    info.Status = jobStatuses[jobStatusesTaken_++];
    std::memcpy(buffer, &info, sizeof info);
    return 1;
  }

  int getPrinter(PrinterHandle handle, std::uint32_t level, std::uint8_t* buffer,
                 std::uint32_t size, std::uint32_t* needed) override {
    const auto failure = record("GetPrinterW", "GetPrinterW(" + std::to_string(level) + ")");
    if (!checkHandle(handle) || failed(failure)) return 0;
    *needed = sizeof(PrinterInfo2);
    if (buffer == nullptr || size < sizeof(PrinterInfo2)) {
      error_ = 122;
      return 0;
    }
    PrinterInfo2 info{};
    const auto found = queueStatuses.find(printer_);
    info.Status = found == queueStatuses.end() ? 0 : found->second;
    std::memcpy(buffer, &info, sizeof info);
    return 1;
  }

  std::uint32_t lastError() override { return error_; }

 private:
  std::size_t jobStatusesTaken_ = 0;
  static inline PrinterHandle const kHandle = reinterpret_cast<PrinterHandle>(0x5150);

  // Adds the call to `calls` and counts it under its function's name.
  std::optional<Error> record(const std::string& function, std::string call) {
    calls.push_back(std::move(call));
    return failures.record(function);
  }
  bool failed(const std::optional<Error>& failure) {
    if (!failure) return false;
    error_ = failure->code;
    return true;
  }
  bool checkHandle(PrinterHandle h) {
    if (h == kHandle) return true;
    calls.back() += " on a bad handle";
    error_ = kBadHandleError;
    return false;
  }

  std::uint32_t error_ = 0;
  std::string printer_;
};

}  // namespace dravok::print::link
