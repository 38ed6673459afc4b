#pragma once
// A fresh folder for one test, named after it, with the files the test writes and reads.

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/common/scratch_dir.h"

namespace dravok {

class TempFolder : public testing::ScratchDir {
 public:
  TempFolder() : ScratchDir(testName()) {}

  // The UTF-8 path of a file in the folder.
  std::string file(const std::string& name) const { return sub(name); }
  void write(const std::string& name, const std::string& bytes) const {
    ScratchDir::write(*this / name, bytes);
  }
  std::string read(const std::string& name) const { return ScratchDir::read(*this / name); }

 private:
  static std::string testName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "dravok-" + std::string(test->test_suite_name()) + "-" + test->name();
  }
};

}  // namespace dravok
