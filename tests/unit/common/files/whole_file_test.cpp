// Whole files on the real file system: read at once, replaced through ".yeni", removed.

#include "common/files/whole_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/unit/common/scratch_dir.h"

namespace dravok {
namespace {

namespace fs = std::filesystem;
using testing::programBytes;
using testing::ScratchDir;

TEST(ReadWholeFile, ReadsEveryByteOrTellsWhyNot) {
  ScratchDir dir;
  ScratchDir::write(dir / "a.exe", programBytes());
  const auto read = readWholeFile(dir.sub("a.exe"));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(*read == programBytes());

  const auto missing = readWholeFile(dir.sub("yok.exe"));
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().message.empty());
}

TEST(ReadWholeFile, SizesAroundTheReadBuffer) {
  ScratchDir dir;
  for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 300000u}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    ScratchDir::write(dir / "f.bin", bytes);
    const auto read = readWholeFile(dir.sub("f.bin"));
    ASSERT_TRUE(read.ok()) << size;
    EXPECT_TRUE(*read == bytes) << size << " bytes written, " << read->size() << " read";
  }
}

TEST(ReplaceFile, PathHoldsTheOldOrTheWholeNewBytesAndATemporaryFileOnlyAfterAFailedRename) {
  using Step = ReplaceFailure::Step;
  struct Case {
    const char* what;
    std::optional<std::string> before;    // the file's content before; none: absent
    std::optional<std::string> leftover;  // a ".yeni" from an earlier attempt
    bool temporaryBlocked = false;        // a folder in the ".yeni" file's place
    bool targetBlocked = false;           // a folder with content in the file's place
    std::optional<Step> failedStep;
  };
  const Case cases[] = {
      {"new file", std::nullopt, std::nullopt, false, false, std::nullopt},
      {"replaced", "old and longer than the new", std::nullopt, false, false, std::nullopt},
      {"leftover truncated", "old", std::string(300000, 'x'), false, false, std::nullopt},
      {"temporary file not writable", "old", std::nullopt, true, false, Step::write},
      {"folder in the way", std::nullopt, std::nullopt, false, true, Step::place},
  };
  const std::string fresh = programBytes();
  for (const Case& c : cases) {
    ScratchDir dir;
    const fs::path file = dir / "pos-kopru.exe";
    const fs::path temporary = dir / "pos-kopru.exe.yeni";
    if (c.before) ScratchDir::write(file, *c.before);
    if (c.leftover) {
      ScratchDir::write(temporary, *c.leftover);
      fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write);
    }
    if (c.temporaryBlocked) fs::create_directory(temporary);
    if (c.targetBlocked) {
      fs::create_directories(file);
      ScratchDir::write(file / "x", "x");
    }

    const auto failed = replaceFile(utf8Path(file), fresh);
    if (!c.failedStep) {
      EXPECT_FALSE(failed.has_value()) << c.what << ": " << failed->error.message;
      EXPECT_TRUE(ScratchDir::read(file) == fresh) << c.what;
      EXPECT_FALSE(fs::exists(temporary)) << c.what << ": the temporary file became the file";
#ifndef _WIN32
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0755)) << c.what;
#endif
      continue;
    }
    ASSERT_TRUE(failed.has_value()) << c.what;
    EXPECT_EQ(failed->step, *c.failedStep) << c.what;
    EXPECT_FALSE(failed->error.message.empty()) << c.what;
    if (c.before) {
      EXPECT_EQ(ScratchDir::read(file), *c.before) << c.what;
    }
    if (c.targetBlocked) {
      EXPECT_EQ(ScratchDir::read(file / "x"), "x") << c.what;
      EXPECT_TRUE(ScratchDir::read(temporary) == fresh) << c.what << ": waits for the next start";
    }
  }
}

TEST(RemoveFile, DeletedOrAbsentIsSuccessAFolderIsNot) {
  ScratchDir dir;
  const std::string file = dir.sub("f.exe");
  ScratchDir::write(dir / "f.exe", "x");
  EXPECT_TRUE(removeFile(file).ok());
  EXPECT_FALSE(std::filesystem::exists(fsPath(file)));
  EXPECT_TRUE(removeFile(file).ok());
  EXPECT_TRUE(removeFile(utf8Path(dir / "no-folder" / "f.exe")).ok());
  fs::create_directories(dir / "dir");
  ScratchDir::write(dir / "dir" / "x", "x");
  EXPECT_FALSE(removeFile(dir.sub("dir")).ok());
}

}  // namespace
}  // namespace dravok
