// Placing the bridge files: through a ".yeni" file, never touching one that is already right,
// and going on with the next file after a failure.

#include "agent/terminal/install_bridge.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <psapi.h>
#endif

#include <array>
#include <fstream>

#include "agent/terminal/unpack.h"
#include "tests/unit/agent/terminal/gzip_pack.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::terminal {
namespace {

namespace fs = std::filesystem;
using testing::gzipPacked;
using testing::ScratchDir;

const std::string kProgram = std::string("MZ\0\x01program", 10);
const std::string kLibrary = "library bytes";
const std::string kProgramPacked = gzipPacked(kProgram);
const std::string kLibraryPacked = gzipPacked(kLibrary);
const std::array<BridgeFile, 2> kFiles{
    {{"pos-kopru.exe", kProgramPacked}, {"PCPOSOKC.dll", kLibraryPacked}}};

class InstallBridge : public ::testing::Test {
 protected:
  void install(std::span<const BridgeFile> files = kFiles) {
    installBridge(dir.str(), files, [this](std::string_view line) { logs.emplace_back(line); });
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      out.push_back(utf8Path(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }

  ScratchDir dir;
  std::vector<std::string> logs;
};

TEST_F(InstallBridge, WritesMissingFilesAndNothingElse) {
  install();
  EXPECT_EQ(ScratchDir::read(dir / "pos-kopru.exe"), kProgram);
  EXPECT_EQ(ScratchDir::read(dir / "PCPOSOKC.dll"), kLibrary);
  EXPECT_EQ(names(), (std::vector<std::string>{"PCPOSOKC.dll", "pos-kopru.exe"}));
  EXPECT_TRUE(logs.empty());
#ifndef _WIN32
  EXPECT_EQ(fs::status(dir / "pos-kopru.exe").permissions() & fs::perms::all, fs::perms(0755));
#endif
}

TEST_F(InstallBridge, LeavesIdenticalFilesUntouchedAndReplacesOthers) {
  struct Case {
    const char* what;
    std::string before;  // content of pos-kopru.exe before; the library is always right
    bool staleNew;       // a longer ".yeni" is left over from an earlier start
  };
  const Case cases[] = {
      {"identical", kProgram, false},
      {"same length, other bytes", std::string("MZ\0\x01progrAm", 10), false},
      {"shorter", "MZ", true},
      {"longer", kProgram + "x", false},
  };
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (const Case& c : cases) {
    ScratchDir::write(dir / "pos-kopru.exe", c.before);
    ScratchDir::write(dir / "PCPOSOKC.dll", kLibrary);
    if (c.staleNew) ScratchDir::write(dir / "pos-kopru.exe.yeni", kProgram + kProgram);
    // Set a month back, then read as the file system keeps it (its resolution may be coarser).
    fs::last_write_time(dir / "pos-kopru.exe", old);
    fs::last_write_time(dir / "PCPOSOKC.dll", old);
    const auto programTime = fs::last_write_time(dir / "pos-kopru.exe");
    const auto libraryTime = fs::last_write_time(dir / "PCPOSOKC.dll");

    install();
    EXPECT_EQ(ScratchDir::read(dir / "pos-kopru.exe"), kProgram) << c.what;
    EXPECT_EQ(fs::last_write_time(dir / "pos-kopru.exe") == programTime, c.before == kProgram)
        << c.what;
    EXPECT_EQ(fs::last_write_time(dir / "PCPOSOKC.dll"), libraryTime) << c.what;
    EXPECT_EQ(names(), (std::vector<std::string>{"PCPOSOKC.dll", "pos-kopru.exe"})) << c.what;
    EXPECT_TRUE(logs.empty()) << c.what;
  }
}

TEST_F(InstallBridge, WriteFailureKeepsTheOldFileAndGoesOn) {
  ScratchDir::write(dir / "pos-kopru.exe", "old");
  fs::create_directory(dir / "pos-kopru.exe.yeni");  // no file can be written under that name
  install();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(logs[0].starts_with("köprü dosyası yazılamadı (pos-kopru.exe): ")) << logs[0];
  EXPECT_GT(logs[0].size(), std::string("köprü dosyası yazılamadı (pos-kopru.exe): ").size());
  EXPECT_EQ(ScratchDir::read(dir / "pos-kopru.exe"), "old");
  EXPECT_EQ(ScratchDir::read(dir / "PCPOSOKC.dll"), kLibrary);
}

TEST_F(InstallBridge, RenameFailureLeavesTheNewFileForTheNextStart) {
  // A folder in the file's place cannot be deleted as a file nor replaced by one.
  fs::create_directories(dir / "PCPOSOKC.dll" / "inside");
  install();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(logs[0].starts_with("köprü dosyası yerleştirilemedi (PCPOSOKC.dll): ")) << logs[0];
  EXPECT_GT(logs[0].size(), std::string("köprü dosyası yerleştirilemedi (PCPOSOKC.dll): ").size());
  EXPECT_EQ(ScratchDir::read(dir / "PCPOSOKC.dll.yeni"), kLibrary);
  EXPECT_EQ(ScratchDir::read(dir / "pos-kopru.exe"), kProgram);
}

TEST_F(InstallBridge, ComparesFilesOfManyPiecesToTheLastByte) {
  std::string large(200000, 'x');
  for (std::size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>(i % 251);
  const std::string packed = gzipPacked(large);
  const std::array<BridgeFile, 1> files{{{"pos-kopru.exe", packed}}};
  std::string lastDiffers = large;
  lastDiffers.back() ^= 1;
  for (const std::string& before : {large, lastDiffers}) {
    ScratchDir::write(dir / "pos-kopru.exe", before);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(dir / "pos-kopru.exe", old);
    const auto time = fs::last_write_time(dir / "pos-kopru.exe");
    install(files);
    EXPECT_TRUE(ScratchDir::read(dir / "pos-kopru.exe") == large);
    EXPECT_EQ(fs::last_write_time(dir / "pos-kopru.exe") == time, before == large);
  }
  EXPECT_TRUE(logs.empty());
}

TEST_F(InstallBridge, DamagedPackedFileIsLoggedAndTheOldFileKept) {
  // A flipped byte in the deflate data or its checksum, and a copy cut short.
  std::string flipped = kProgramPacked;
  flipped[flipped.size() - 6] ^= 0x20;
  const std::string cases[] = {flipped, kProgramPacked.substr(0, kProgramPacked.size() - 3)};
  for (const std::string& packed : cases) {
    logs.clear();
    ScratchDir::write(dir / "pos-kopru.exe", "old");
    fs::remove(dir / "PCPOSOKC.dll");
    const std::array<BridgeFile, 2> files{
        {{"pos-kopru.exe", packed}, {"PCPOSOKC.dll", kLibraryPacked}}};
    install(files);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].starts_with("köprü dosyası yazılamadı (pos-kopru.exe): gömülü dosya bozuk"))
        << logs[0];
    EXPECT_EQ(ScratchDir::read(dir / "pos-kopru.exe"), "old");
    EXPECT_FALSE(fs::exists(dir / "pos-kopru.exe.yeni"));
    EXPECT_EQ(ScratchDir::read(dir / "PCPOSOKC.dll"), kLibrary);
  }
}

TEST(BuiltinBridgeFiles, AreTheImagesOfThisBuild) {
  // The build places the images it embeds in agent/bridge_images; a stale embedding differs.
  const fs::path images =
      fsPath(executablePath()).parent_path().parent_path() / "agent" / "bridge_images";
  const auto files = builtinBridgeFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, kBridgeExeName);
  EXPECT_EQ(files[1].name, kTerminalLibraryFileName);
  for (const auto& f : files) {
    const std::string onDisk = ScratchDir::read(images / fsPath(std::string(f.name)));
    EXPECT_GT(onDisk.size(), 10000u) << f.name;
    const auto unpacked = unpack(f.bytes);
    ASSERT_TRUE(unpacked) << f.name << ": " << unpacked.error().message;
    EXPECT_TRUE(*unpacked == onDisk) << f.name << ": " << unpacked->size() << " bytes embedded, "
                                     << onDisk.size() << " in the build";
    // Packing is what keeps the agent small.
    EXPECT_LT(f.bytes.size(), onDisk.size() * 6 / 10) << f.name;
  }
}

// This process's resident memory (its working set) in KiB.
long residentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.WorkingSetSize / 1024);
#else
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
#endif
}

TEST(BuiltinBridgeFiles, LeaveResidentMemoryAfterTheComparisonAndReadTheSameAgain) {
  const auto files = builtinBridgeFiles();
  std::vector<std::string> before;
  std::size_t total = 0;
  for (const auto& f : files) {
    before.emplace_back(f.bytes);  // touches every page
    total += f.bytes.size();
  }
  const long resident = residentKiB();
  for (const auto& f : files) releaseImagePages(f.bytes);
  if (resident >= 0) {
    // Nearly all of it is gone: the kernel maps up to 64 KiB around each page that other
    // constants of the image fault in, at both ends of both files.
    EXPECT_LT(residentKiB(), resident - (static_cast<long>(total / 1024) - 4 * 64));
  }
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i].bytes == before[i]);
}

}  // namespace
}  // namespace dravok::terminal
