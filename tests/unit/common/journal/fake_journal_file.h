#pragma once
// A journal file in memory that fails where a disk or another program would: a read refused (a
// program holds the file without sharing), an open refused, a write that fails after part of its
// bytes landed (a full disk), a replacement refused, a disk with little room.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "common/journal/journal_file.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::journal::testing {

struct FakeJournalFile final : JournalFile {
  std::optional<std::string> bytes;        // the file; none until the first append
  dravok::testing::FakeFailures failures;  // "read", "open", "write", "replace"
  // How much of a failing write still lands in the file.
  std::size_t landsOfFailedWrite = std::numeric_limits<std::size_t>::max();
  std::uint64_t free = std::uint64_t{1} << 40;

  Result<std::optional<std::string>> read() override {
    if (auto e = failures.record("read")) return *e;
    return bytes;
  }

  std::optional<AppendFailure> append(std::string_view more) override {
    if (auto e = failures.record("open")) return AppendFailure{*e, false};
    if (!bytes) bytes.emplace();
    if (auto e = failures.record("write")) {
      bytes->append(more.substr(0, std::min(landsOfFailedWrite, more.size())));
      return AppendFailure{*e, true};
    }
    bytes->append(more);
    return std::nullopt;
  }

  Status replace(std::string_view all) override {
    if (auto e = failures.record("replace")) return *e;
    bytes = std::string(all);
    return {};
  }

  Result<std::uint64_t> freeSpace() override { return free; }
};

}  // namespace dravok::journal::testing
