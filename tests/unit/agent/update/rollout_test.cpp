#include "agent/update/rollout.h"

#include <gtest/gtest.h>

#include <string>

#include "common/json/json_codec.h"
#include "tests/unit/agent/update/feed_fixtures.h"

namespace dravok::update {
namespace {

// rollout.json holds the buckets tools/publish_update.py computes: the publisher and the agent
// must put every install in the same place.
TEST(Rollout, BucketsAreThePublishersBuckets) {
  const auto cases = parseJson(fixture("rollout.json"));
  ASSERT_TRUE(cases) << cases.error().message;
  ASSERT_FALSE(cases->as_array().empty());
  for (const auto& c : cases->as_array()) {
    const auto& o = c.as_object();
    const auto id = installIdFromHex(o.at("install_id").as_string());
    ASSERT_TRUE(id);
    const std::string version(o.at("version").as_string());
    EXPECT_EQ(rolloutBucket(*id, version), o.at("bucket").to_number<int>())
        << o.at("install_id") << " " << version;
  }
}

TEST(Rollout, InstallIdsReadBackAndNothingElseReads) {
  const InstallId id = newInstallId();
  EXPECT_EQ(installIdFromHex(installIdHex(id)), id);
  EXPECT_EQ(installIdHex(id).size(), 32u);
  EXPECT_NE(newInstallId(), id);
  for (const char* bad :
       {"", "00", "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef00",
        "0123456789abcdef0123456789abcde"}) {
    EXPECT_FALSE(installIdFromHex(bad)) << bad;
  }
}

TEST(Rollout, TakesOnlyANewerGoodReleaseInItsRollout) {
  const InstallId id = *installIdFromHex("00112233445566778899aabbccddeeff");
  const int bucket = rolloutBucket(id, "1.8.0");
  struct Case {
    const char* running;
    int percent;
    std::vector<std::string> bad;
    bool takes;
  } cases[] = {
      {"1.7.0", 100, {}, true},
      {"1.7.9", bucket + 1, {}, true},   // just inside the rollout
      {"1.7.0", bucket, {}, false},      // just outside it
      {"1.7.0", 0, {}, false},           // a release held back from every install
      {"1.8.0", 100, {}, false},         // the running version itself
      {"1.9.0", 100, {}, false},         // an older one
      {"1.10.0", 100, {}, false},        // older by number, not by text
      {"1.7.0", 100, {"1.8.0"}, false},  // marked bad
      {"1.7.0", 100, {"1.8"}, false},    // the same version, written shorter
      {"1.7.0", 100, {"1.8.1", "1.7.0"}, true},
  };
  for (const auto& c : cases) {
    Release release;
    release.version = "1.8.0";
    release.percent = c.percent;
    EXPECT_EQ(takesRelease(release, c.running, id, c.bad), c.takes)
        << c.running << " at " << c.percent << "% (bucket " << bucket << ")";
  }
}

}  // namespace
}  // namespace dravok::update
