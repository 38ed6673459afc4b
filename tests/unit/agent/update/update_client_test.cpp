// The client's limits and its state folder, on feeds from tests/fixtures/tuf: what it reads of a
// feed that sends too much, too slowly or nothing, which root it starts from, and what a failing
// state folder does.
#include "agent/update/update_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "agent/update/tuf_metadata.h"
#include "tests/unit/agent/update/feed_fixtures.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateError::Kind;

std::string path(const ClientRig& rig, std::size_t request) {
  return rig.feed.requests.at(request).url.substr(feedUrl().size());
}

// The rig of a scenario, at the scenario's time.
ClientRig rigOf(const std::string& name, FeedLimits limits = {}) {
  const Scenario& s = scenario(name);
  return ClientRig(s.feed, s.builtInRoot, s.state, s.now, limits);
}

std::string consistentName(ClientRig& rig, const std::string& role) {
  const auto timestamp = parseTimestamp(rig.feed.files().at("metadata/timestamp.json"));
  const auto snapshotVersion = timestamp->role.snapshot.version;
  if (role == "snapshot") return "metadata/" + std::to_string(snapshotVersion) + ".snapshot.json";
  const auto snapshot = parseSnapshot(
      rig.feed.files().at("metadata/" + std::to_string(snapshotVersion) + ".snapshot.json"));
  return "metadata/" + std::to_string(snapshot->role.meta.at("targets.json").version) +
         ".targets.json";
}

// A feed whose file never ends is read up to the file's limit and no further: the declared
// length where the metadata above gives one, the role's cap where it does not.
TEST(UpdateClient, StopsReadingAnEndlessFileAtItsLimit) {
  struct Case {
    const char* role;
    std::uint64_t limit;  // 0: the file's own length as declared above it
  } cases[] = {{"root", 512000}, {"timestamp", 16384}, {"snapshot", 0}, {"targets", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    ClientRig rig = rigOf("fresh_install");
    std::string file = std::string(c.role) == "root"        ? "metadata/2.root.json"
                       : std::string(c.role) == "timestamp" ? "metadata/timestamp.json"
                                                            : consistentName(rig, c.role);
    if (std::string(c.role) == "root") rig.feed.files()[file] = "{";
    const std::uint64_t declared = c.limit ? c.limit : rig.feed.files().at(file).size();
    rig.feed.endless.push_back(file);

    const auto release = rig.client.refresh();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, Kind::tooLong) << release.error().message;
    const auto& asked = rig.feed.requests.back();
    EXPECT_EQ(asked.url, feedUrl() + file);
    EXPECT_EQ(asked.maxBytes, declared);
    // The piece that went past the limit was the last one taken, and none was offered after.
    EXPECT_EQ(rig.feed.refusedPieces, 1);
    EXPECT_EQ(rig.store.files.count(std::string(c.role) + ".json"), 0u);
  }
}

TEST(UpdateClient, StopsADownloadAtTheReleasesSignedLength) {
  ClientRig rig = rigOf("fresh_install");
  const auto release = rig.client.refresh();
  ASSERT_TRUE(release) << release.error().message;
  const std::string file = release->url.substr(feedUrl().size());
  rig.feed.endless.push_back(file);
  const int before = rig.feed.pieces;

  testing::ScratchDir folder;
  const auto failed = rig.client.download(*release, folder.sub("talvoren-nimbrel.exe"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, Kind::tooLong);
  EXPECT_EQ(rig.feed.requests.back().maxBytes, release->length);
  // 6000 bytes in pieces of 1000: six taken, the seventh refused, none offered after it.
  EXPECT_EQ(rig.feed.pieces - before, static_cast<int>(release->length / 1000) + 1);
  EXPECT_EQ(rig.feed.refusedPieces, 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "talvoren-nimbrel.exe"));
}

TEST(UpdateClient, GivesEachFileItsOwnDeadline) {
  ClientRig rig = rigOf("fresh_install");
  rig.feed.afterPiece = [&] { rig.clock.advance(1s); };
  const auto release = rig.client.refresh();
  ASSERT_TRUE(release) << release.error().message;
  // Each request's deadline is 30 s after it began, whatever the ones before took.
  ASSERT_EQ(rig.feed.requests.size(), 4u);  // 2.root.json (none), timestamp, snapshot, targets
  for (std::size_t i = 0; i < rig.feed.requests.size(); ++i) {
    const auto& r = rig.feed.requests[i];
    EXPECT_EQ(r.deadline, r.began + 30s) << r.url;
  }
  // The files took time (a second a piece), so the later deadlines are later.
  EXPECT_GT(rig.feed.requests.back().began, rig.feed.requests.front().began);
  const auto start = rig.clock.now();
  testing::ScratchDir folder;
  EXPECT_FALSE(rig.client.download(*release, folder.sub("r.exe")));
  // The release gets a minute, and a second more for every 64 KiB.
  EXPECT_EQ(rig.feed.requests.back().deadline, start + 60s);
}

// A feed that answers slowly, one that does not answer, and a fetcher that overruns its
// deadline: each ends the cycle with timedOut and nothing trusted from the file.
TEST(UpdateClient, RefusesAFeedThatIsTooSlow) {
  {
    SCOPED_TRACE("a piece every 10 s");
    ClientRig rig = rigOf("fresh_install");
    rig.feed.pieceSize = 100;
    rig.feed.afterPiece = [&] { rig.clock.advance(10s); };
    const auto release = rig.client.refresh();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, Kind::timedOut) << release.error().message;
    EXPECT_EQ(path(rig, rig.feed.requests.size() - 1), "metadata/timestamp.json");
    // Three pieces came in time (0, 10 and 20 s); the one at 30 s was refused.
    EXPECT_EQ(rig.feed.pieces, 4);
    EXPECT_EQ(rig.feed.refusedPieces, 1);
    EXPECT_TRUE(rig.store.written.empty());
  }
  {
    SCOPED_TRACE("no answer");
    ClientRig rig = rigOf("fresh_install");
    rig.feed.silent.push_back(consistentName(rig, "snapshot"));
    const auto release = rig.client.refresh();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, Kind::timedOut);
    EXPECT_EQ(rig.store.written, std::vector<std::string>{"timestamp.json"});
  }
  {
    SCOPED_TRACE("a whole answer after the deadline");
    ClientRig rig = rigOf("fresh_install");
    rig.feed.pieceSize = 1 << 20;
    rig.feed.afterPiece = [&] { rig.clock.advance(31s); };
    const auto release = rig.client.refresh();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, Kind::timedOut);
    EXPECT_TRUE(rig.store.written.empty());
  }
}

// Any failure to fetch the next root but its absence stops the cycle; its absence ends the walk.
TEST(UpdateClient, OnlyAMissingRootEndsTheRootWalk) {
  ClientRig rig = rigOf("fresh_install");
  rig.feed.silent.push_back("metadata/2.root.json");
  const auto release = rig.client.refresh();
  ASSERT_FALSE(release);
  EXPECT_EQ(release.error().kind, Kind::timedOut);
  EXPECT_EQ(rig.feed.requests.size(), 1u);
}

TEST(UpdateClient, StartsFromTheStateFoldersRoot) {
  const Scenario& s = scenario("root_rotation_1_2_3");
  {
    SCOPED_TRACE("built-in root only");
    ClientRig rig(s.feed, s.builtInRoot, {}, s.now);
    ASSERT_TRUE(rig.client.refresh());
    EXPECT_EQ(path(rig, 0), "metadata/2.root.json");
    EXPECT_EQ(rig.store.files.at("root.json"), s.feed.at("metadata/3.root.json"));
  }
  {
    SCOPED_TRACE("the state's root 2");
    ClientRig rig(s.feed, s.builtInRoot, {{"root.json", s.feed.at("metadata/2.root.json")}}, s.now);
    ASSERT_TRUE(rig.client.refresh());
    EXPECT_EQ(path(rig, 0), "metadata/3.root.json");
  }
  // A state root that cannot be read, or that its own keys did not sign, is passed over.
  const std::string notSelfSigned =
      scenario("root_2_signed_by_old_key_only").feed.at("metadata/2.root.json");
  for (const std::string& spoiled : {std::string("{\"signed\":"), notSelfSigned}) {
    SCOPED_TRACE(spoiled.substr(0, 20));
    ClientRig rig(s.feed, s.builtInRoot, {{"root.json", spoiled}}, s.now);
    ASSERT_TRUE(rig.client.refresh());
    EXPECT_EQ(path(rig, 0), "metadata/2.root.json");
  }
}

TEST(UpdateClient, WalksTheRestOfTheRootsAtTheNextRefresh) {
  const Scenario& s = scenario("root_rotation_1_2_3");
  FeedLimits oneRotation;
  oneRotation.rootRotations = 1;
  ClientRig rig(s.feed, s.builtInRoot, s.state, s.now, oneRotation);
  const auto first = rig.client.refresh();
  // Root 3 brought the new timestamp key; under root 2 the timestamp is not signed.
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, Kind::signature);
  EXPECT_EQ(rig.store.files.at("root.json"), s.feed.at("metadata/2.root.json"));
  const auto second = rig.client.refresh();
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(rig.store.files.at("root.json"), s.feed.at("metadata/3.root.json"));
}

// Expiry is held against the time the cycle began (read once), however long it then takes.
TEST(UpdateClient, HoldsExpiryAgainstTheCyclesStart) {
  const Scenario& s = scenario("timestamp_last_valid_second");
  int reads = 0;
  ClientRig rig(s.feed, s.builtInRoot, s.state, s.now);
  UpdateClient client(feedUrl(), s.builtInRoot, rig.store, rig.feed, rig.clock, [&] {
    ++reads;
    return utc(s.now) + std::chrono::hours(reads == 1 ? 0 : 48);
  });
  EXPECT_TRUE(client.refresh());
  EXPECT_EQ(reads, 1);
}

TEST(UpdateClient, StopsWhenTheStateFolderFails) {
  for (const char* call : {"read", "write"}) {
    SCOPED_TRACE(call);
    ClientRig rig = rigOf("fresh_install");
    rig.store.failures.failFrom(call, 1, Error{"disk dolu"});
    const auto release = rig.client.refresh();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, Kind::storage);
    EXPECT_NE(release.error().message.find("disk dolu"), std::string::npos);
  }
  // A timestamp key changed by a root rotation: the old timestamp and snapshot must go first.
  const Scenario& s = scenario("fast_forward_recovered");
  ClientRig rig(s.feed, s.builtInRoot, s.state, s.now);
  rig.store.failures.fail("remove", 1, Error{"silinemedi"});
  const auto release = rig.client.refresh();
  ASSERT_FALSE(release);
  EXPECT_EQ(release.error().kind, Kind::storage);
  EXPECT_EQ(rig.store.files.at("timestamp.json"), s.state.at("timestamp.json"));
}

TEST(UpdateClient, RefusesAReleaseBeyondItsCap) {
  FeedLimits small;
  small.releaseBytes = scenario("fresh_install").length - 1;
  ClientRig rig = rigOf("fresh_install", small);
  const auto release = rig.client.refresh();
  ASSERT_FALSE(release);
  EXPECT_EQ(release.error().kind, Kind::tooLong);
}

}  // namespace
}  // namespace dravok::update
