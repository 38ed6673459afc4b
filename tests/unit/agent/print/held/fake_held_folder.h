/*
 * Keeps held receipts as texts in a map by id; each call asks the failure list first, so a call
 * that fails leaves the map as it was.
 */
#pragma once
// A folder of held receipts in memory, failing where a disk would.

#include <map>
#include <string>

#include "agent/print/held/held_folder.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::print::held::testing {

struct FakeHeldFolder final : HeldFolder {
  std::map<std::string, std::string> files;
  dravok::testing::FakeFailures failures;  // "read", "write", "remove"

  Result<std::vector<std::pair<std::string, std::string>>> readAll() override {
    if (auto e = failures.record("read")) return *e;
    // Ordered by id, as the map sorts its keys, not by time of writing.
    return std::vector<std::pair<std::string, std::string>>(files.begin(), files.end());
  }
  Status write(const std::string& id, const std::string& text) override {
    if (auto e = failures.record("write")) return *e;
    files[id] = text;
    return {};
  }
  Status remove(const std::string& id) override {
    if (auto e = failures.record("remove")) return *e;
    // An id that is not there is no error.
    files.erase(id);
    return {};
  }
};

}  // namespace dravok::print::held::testing
