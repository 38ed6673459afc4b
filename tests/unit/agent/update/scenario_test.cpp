// Every feed of tests/fixtures/tuf, each written by python-tuf as a vendor's would be or forged
// with its Metadata API and the test keys, run through the client: the verdict, the release, and
// the state folder afterwards as python-tuf's own client leaves it. The rows are the attacks
// TUF names (bad, missing and too few signatures, rollback of each role, freeze of each role,
// mix and match, a stolen timestamp key, endless data, root rotation) and the feeds that must be
// taken, with and without consistent snapshots.
#include <gtest/gtest.h>

#include "agent/update/crypto.h"
#include "common/files/whole_file.h"
#include "tests/unit/agent/update/feed_fixtures.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

}  // namespace

void PrintTo(const Scenario& s, std::ostream* out) {
  *out << s.name;
}

namespace {

TEST_P(ScenarioTest, EndsAsExpected) {
  const Scenario& s = GetParam();
  ClientRig rig(s.feed, s.builtInRoot, s.state, s.now);

  std::string verdict = "ok";
  std::string message;
  auto release = rig.client.refresh();
  testing::ScratchDir folder;
  const std::string path = folder.sub("talvoren-nimbrel.exe");
  if (!release) {
    verdict = kindName(release.error().kind);
    message = release.error().message;
  } else if (auto failed = rig.client.download(*release, path)) {
    verdict = kindName(failed->kind);
    message = failed->message;
  }
  EXPECT_EQ(verdict, s.expect) << message << " (python-tuf: " << s.reference << ")";
  // Refused files are never written, not even in part.
  if (verdict != "ok") {
    EXPECT_FALSE(readFileIfPresent(path).value().has_value());
  }

  if (s.hasRelease && release) {
    EXPECT_EQ(release->version, s.version);
    EXPECT_EQ(release->percent, s.percent);
    EXPECT_EQ(release->length, s.length);
    const auto file = readWholeFile(path);
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(sha256Hex(*file), s.sha256);
  }
  // Where we are stricter than the reference (s.stricter), the states part.
  if (s.hasStateAfter) {
    EXPECT_EQ(rig.store.files, s.stateAfter) << "the state folder is not as python-tuf leaves it";
  }
}

INSTANTIATE_TEST_SUITE_P(Feeds, ScenarioTest, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dravok::update
