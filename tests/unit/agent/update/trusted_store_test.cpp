#include "agent/update/trusted_store.h"

#include <gtest/gtest.h>

#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

// The state folder on disk, below a user folder with a space and Turkish letters in its name.
TEST(FolderStore, KeepsWholeFilesInAFolderItMakes) {
  testing::ScratchDir scratch;
  FolderStore store(scratch.sub("Güncelleme ş"));
  const auto missing = store.read("timestamp.json");
  ASSERT_TRUE(missing) << missing.error().message;
  EXPECT_FALSE(missing->has_value());
  EXPECT_TRUE(store.remove("timestamp.json"));

  ASSERT_TRUE(store.write("timestamp.json", std::string(20000, 'a')));
  ASSERT_TRUE(store.write("timestamp.json", "{\"yeni\":1}"));
  EXPECT_EQ(store.read("timestamp.json").value(), std::optional<std::string>("{\"yeni\":1}"));
  EXPECT_EQ(testing::ScratchDir::read(scratch / "Güncelleme ş" / "timestamp.json"), "{\"yeni\":1}");
  // Nothing but the file itself is left beside it.
  EXPECT_FALSE(std::filesystem::exists(scratch / "Güncelleme ş" / "timestamp.json.yeni"));

  ASSERT_TRUE(store.remove("timestamp.json"));
  EXPECT_FALSE(store.read("timestamp.json").value().has_value());
}

TEST(FolderStore, ReportsAFolderItCannotMake) {
  testing::ScratchDir scratch;
  testing::ScratchDir::write(scratch / "dosya", "x");
  FolderStore store(scratch.sub("dosya"));  // a file where the folder would be
  EXPECT_FALSE(store.write("root.json", "{}"));
}

}  // namespace
}  // namespace dravok::update
