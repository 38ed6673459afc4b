#include "agent/update/built_in_root.h"

#include <gtest/gtest.h>

#include "agent/update/tuf_metadata.h"
#include "agent/update/tuf_verify.h"

namespace dravok::update {
namespace {

// The root the build carries is the file, byte for byte: its own signatures still hold.
TEST(BuiltInRoot, IsARootSignedByItsOwnKeys) {
  const auto root = parseRoot(builtInRoot());
  ASSERT_TRUE(root) << root.error().message;
  const auto failed = checkSigned(root->role, kRootRole, root->envelope, "root.json");
  EXPECT_FALSE(failed) << failed->message;
}

}  // namespace
}  // namespace dravok::update
