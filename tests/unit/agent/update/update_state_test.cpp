/*
 * Takes the updater's lasting state through an in-memory store and back, and checks what becomes
 * of a durum.json that is missing, spoiled or partly wrong. The callback given to readUpdateState
 * receives its log lines: where reading should be silent the test passes one that fails, and where
 * a warning is due it collects the lines.
 */
#include "agent/update/update_state.h"

#include <gtest/gtest.h>

#include "tests/unit/agent/update/feed_fixtures.h"

namespace dravok::update {
namespace {

using Strings = std::vector<std::string>;

TEST(UpdateState, KeptWholeAndReadBack) {
  MemoryStore store;
  UpdateState state;
  state.installId = *installIdFromHex("00112233445566778899aabbccddeeff");
  state.markBad("1.8.0");
  state.markBad("1.8");  // the same version, compared as versions
  state.markBad("1.9.0");
  state.lastCheck = "2027-01-03T23:00:00Z";
  state.outcome = "1.9.1 indirildi ve doğrulandı; kasa boşta kalınca kurulacak";
  state.switching = SwitchNote{"1.9.1", "1.7.0", SwitchNote::Phase::interrupted, 2};
  ASSERT_TRUE(writeUpdateState(store, state));
  EXPECT_EQ(store.written, Strings{"durum.json"});

  const UpdateState read = readUpdateState(store, [](std::string_view) { FAIL(); });
  EXPECT_EQ(read.installId, state.installId);
  // Three marks leave two entries: "1.8" equals "1.8.0", and the spelling marked first is the one
  // kept.
  EXPECT_EQ(read.bad, (Strings{"1.8.0", "1.9.0"}));
  EXPECT_TRUE(read.isBad("1.8.0.0"));
  EXPECT_FALSE(read.isBad("1.8.1"));
  EXPECT_EQ(read.lastCheck, state.lastCheck);
  EXPECT_EQ(read.outcome, state.outcome);
  EXPECT_EQ(read.error, std::nullopt);
  ASSERT_TRUE(read.switching);
  EXPECT_EQ(read.switching->version, "1.9.1");
  EXPECT_EQ(read.switching->from, "1.7.0");
  EXPECT_EQ(read.switching->phase, SwitchNote::Phase::interrupted);
  EXPECT_EQ(read.switching->attempts, 2);
}

// A new install gets an id of its own; a spoiled file is started afresh and said so, so that
// updates go on.
TEST(UpdateState, AMissingOrSpoiledFileStartsAfresh) {
  MemoryStore none;
  const UpdateState a = readUpdateState(none, [](std::string_view) { FAIL(); });
  const UpdateState b = readUpdateState(none, [](std::string_view) { FAIL(); });
  // Both reads used the same empty store, so reading alone does not save the new id; the state has
  // to be written for the id to last.
  EXPECT_NE(a.installId, b.installId);
  EXPECT_TRUE(a.bad.empty());
  EXPECT_FALSE(a.switching);

  // The last two are well-formed JSON, but one lacks the id and the other has 4 digits where 32
  // are needed. Without a usable id the bad list is dropped as well.
  for (const std::string spoiled :
       {"", "{", "[]", R"({"bad":["1.8.0"]})", R"({"install_id":"0011","bad":["1.8.0"]})"}) {
    SCOPED_TRACE(spoiled);
    MemoryStore store(std::map<std::string, std::string>{{"durum.json", spoiled}});
    Strings log;
    const UpdateState s =
        readUpdateState(store, [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_TRUE(s.bad.empty());
    EXPECT_EQ(log, Strings{"güncelleme: durum.json okunamadı; yeni bir kurulum kimliğiyle baştan "
                           "başlanıyor"});
  }
  // Parts of the wrong shape are left out, the rest kept.
  MemoryStore partly(std::map<std::string, std::string>{
      {"durum.json", R"({"install_id":"00112233445566778899aabbccddeeff","bad":["1.8.0",5],)"
                     R"("last_check":7,"switch":{"version":"1.9.0","phase":"elsewhere"}})"}});
  const UpdateState p = readUpdateState(partly, [](std::string_view) { FAIL(); });
  EXPECT_EQ(p.bad, Strings{"1.8.0"});
  EXPECT_EQ(p.lastCheck, std::nullopt);
  // The note has an unknown phase and no "from"; it goes as a whole, and its version is not kept
  // by itself.
  EXPECT_FALSE(p.switching);
}

}  // namespace
}  // namespace dravok::update
