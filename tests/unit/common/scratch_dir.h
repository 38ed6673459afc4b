#pragma once
// A fresh folder for one test, removed with everything in it afterwards. Its name holds a space
// and Turkish letters, as a Windows user folder may, unless the test names it otherwise.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/files/platform.h"

namespace dravok::testing {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& stem = "dravok köprü ş")
      : path_(std::filesystem::temp_directory_path() /
              fsPath(stem + " " + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return utf8Path(path_); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / fsPath(name); }
  // The path of name inside, as UTF-8 text.
  std::string sub(const std::string& name) const { return utf8Path(*this / name); }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::filesystem::path path_;
};

// The content of a program file for copying tests: larger than one read or copy buffer, with
// every byte value.
inline std::string programBytes() {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  return bytes;
}

}  // namespace dravok::testing
