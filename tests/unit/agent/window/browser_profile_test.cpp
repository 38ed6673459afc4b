#include "agent/window/browser_profile.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "common/files/app_dir.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::window {
namespace {

namespace json = boost::json;
using install::testing::readFile;
using install::testing::TempDir;
using install::testing::writeFile;

const std::string kMain = "https://talvoren.com.tr:443,*";
const std::string kWww = "https://www.talvoren.com.tr:443,*";

TEST(LoopbackGrantPatterns, OnlyOriginsThatASecurePageSendsAndTheGuardAdmits) {
  struct Case {
    std::string origin;
    std::string pattern;  // "" when the origin gets no grant
  };
  const Case cases[] = {
      {"https://talvoren.com.tr", kMain},
      {"HTTPS://WWW.Talvoren.com.tr//", kWww},
      {"https://kasa.example:8443", "https://kasa.example:8443,*"},
      {"https://192.168.1.5", "https://192.168.1.5:443,*"},
      {"https://xn--kasa-9ua.example", "https://xn--kasa-9ua.example:443,*"},
      // A browser never writes the default port, so the guard would refuse this one.
      {"https://kasa.example:443", ""},
      {"https://kasa.example:0", ""},
      {"https://kasa.example:08443", ""},
      {"https://kasa.example:65536", ""},
      {"https://kasa.example:", ""},
      // Insecure pages cannot be granted the permission; loopback pages need none.
      {"http://talvoren.com.tr", ""},
      {"http://localhost:3000", ""},
      // Anything the browser would read as a wider pattern, or no origin at all.
      {"https://[*.]talvoren.com.tr", ""},
      {"https://*", ""},
      {"*", ""},
      {"https://talvoren.com.tr,*", ""},
      {"https://a.example:443,https://b.example", ""},
      {"https://talvoren.com.tr/uygulama", ""},
      {"https://kullanici@talvoren.com.tr", ""},
      {"https://-kasa.example", ""},
      {"https://kasa..example", ""},
      {"https://kasa.example.", ""},
      {"https://kasa_1.example", ""},
      {"https://[::1]", ""},
      {"null", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto got = loopbackGrantPatterns({c.origin});
    const std::vector<std::string> expected =
        c.pattern.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.pattern};
    EXPECT_EQ(got, expected) << c.origin;
  }
}

TEST(LoopbackGrantPatterns, KeepsOrderAndDropsRepeats) {
  EXPECT_EQ(loopbackGrantPatterns({"https://talvoren.com.tr", "http://talvoren.com.tr",
                                   "https://www.talvoren.com.tr", "https://Talvoren.com.tr/"}),
            (std::vector<std::string>{kMain, kWww}));
}

json::value grantsOnly(const std::vector<std::string>& patterns) {
  json::object grants;
  for (const auto& p : patterns) grants[p] = json::object{{"setting", 1}};
  return json::object{
      {"profile",
       json::object{{"content_settings",
                     json::object{{"exceptions", json::object{{"loopback_network", grants}}}}}}}};
}

TEST(MergeLoopbackGrants, Cases) {
  struct Case {
    const char* name;
    std::optional<std::string> existing;
    std::string expected;  // JSON of the merged file
    bool changed;
    bool wasMalformed;
  };
  const std::string granted = json::serialize(grantsOnly({kMain, kWww}));
  const Case cases[] = {
      {"no file", std::nullopt, granted, true, false},
      {"empty profile", "{}", granted, true, false},
      {"existing preferences kept",
       R"({"browser":{"window_placement":{"left":10,"maximized":true}},
           "profile":{"name":"Kişi 1","content_settings":{
             "exceptions":{"cookies":{"https://talvoren.com.tr:443,*":{"setting":1}}},
             "pref_version":1}},
           "zoom":0.5,"big":18446744073709551615})",
       R"({"browser":{"window_placement":{"left":10,"maximized":true}},
           "profile":{"name":"Kişi 1","content_settings":{
             "exceptions":{"cookies":{"https://talvoren.com.tr:443,*":{"setting":1}},
               "loopback_network":{"https://talvoren.com.tr:443,*":{"setting":1},
                                   "https://www.talvoren.com.tr:443,*":{"setting":1}}},
             "pref_version":1}},
           "zoom":0.5,"big":18446744073709551615})",
       true, false},
      {"other sites and other permissions kept",
       R"({"profile":{"content_settings":{"exceptions":{
           "has_migrated_local_network_access":true,
           "local_network":{"https://talvoren.com.tr:443,*":{"last_modified":"7","setting":2}},
           "loopback_network":{
             "https://kasa.example:443,*":{"setting":2},
             "https://www.talvoren.com.tr:443,*":{"last_modified":"1","setting":1}}}}}})",
       R"({"profile":{"content_settings":{"exceptions":{
           "has_migrated_local_network_access":true,
           "local_network":{"https://talvoren.com.tr:443,*":{"last_modified":"7","setting":2}},
           "loopback_network":{
             "https://kasa.example:443,*":{"setting":2},
             "https://www.talvoren.com.tr:443,*":{"last_modified":"1","setting":1},
             "https://talvoren.com.tr:443,*":{"setting":1}}}}}})",
       true, false},
      {"a block in the window is lifted",
       R"({"profile":{"content_settings":{"exceptions":{"loopback_network":{
           "https://talvoren.com.tr:443,*":{"last_modified":"13441807077967951","setting":2},
           "https://www.talvoren.com.tr:443,*":{"setting":"1"}}}}}})",
       granted, true, false},
      {"wrong types on the way are replaced, the rest kept",
       R"({"homepage":"x","profile":{"content_settings":{"exceptions":[1]}}})",
       R"({"homepage":"x","profile":{"content_settings":{"exceptions":{"loopback_network":{
           "https://talvoren.com.tr:443,*":{"setting":1},
           "https://www.talvoren.com.tr:443,*":{"setting":1}}}}}})",
       true, false},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}",
       R"({"a":1,"profile":{"content_settings":{"exceptions":{"loopback_network":{
           "https://talvoren.com.tr:443,*":{"setting":1},
           "https://www.talvoren.com.tr:443,*":{"setting":1}}}}}})",
       true, false},
      {"already granted", granted, granted, false, false},
      {"malformed text", "{\"profile\":{garbage", granted, true, true},
      {"empty file", "", granted, true, true},
      {"no object", "[1,2]", granted, true, true},
      {"two values", "{} {}", granted, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MergedPreferences got = mergeLoopbackGrants(c.existing, {kMain, kWww});
    EXPECT_EQ(json::parse(got.text), json::parse(c.expected)) << got.text;
    EXPECT_EQ(got.changed, c.changed);
    EXPECT_EQ(got.wasMalformed, c.wasMalformed);
  }
}

TEST(MergeLoopbackGrants, IdempotentAndTextKeptWhenNothingChanges) {
  const std::string before =
      R"({"profile":{"name":"Kişi 1","content_settings":{"exceptions":{"loopback_network":{"https://kasa.example:443,*":{"setting":2}}}}}})";
  const MergedPreferences first = mergeLoopbackGrants(before, {kMain});
  ASSERT_TRUE(first.changed);
  const MergedPreferences second = mergeLoopbackGrants(first.text, {kMain});
  EXPECT_FALSE(second.changed);
  EXPECT_EQ(second.text, first.text);
  // Non-ASCII text is written as it came, not escaped or replaced.
  EXPECT_NE(first.text.find("Kişi 1"), std::string::npos);
}

TEST(MergeLoopbackGrants, DeepNestingThatTheBrowserReadsIsNotMalformed) {
  std::string deep;
  for (int i = 0; i < 150; ++i) deep += "{\"a\":";
  deep += "1";
  for (int i = 0; i < 150; ++i) deep += "}";
  const MergedPreferences got = mergeLoopbackGrants(deep, {kMain});
  EXPECT_FALSE(got.wasMalformed);
  json::parse_options asDeepAsTheBrowser;
  asDeepAsTheBrowser.max_depth = 200;
  EXPECT_TRUE(json::parse(got.text, {}, asDeepAsTheBrowser).as_object().contains("a"));
}

struct Profile {
  TempDir tmp;
  std::string dir = tmp.sub("Uygulama");
  std::string preferences = joinPath(joinPath(dir, "Default"), "Preferences");
  std::string bad = preferences + ".bad";
  std::string temporary = preferences + ".yeni";

  Status prepare(std::vector<std::string> origins = {"https://talvoren.com.tr",
                                                     "https://www.talvoren.com.tr"}) {
    return prepareBrowserProfile(dir, origins);
  }
  json::value written() {
    return json::parse(install::testing::readFile(preferences).value_or("null"));
  }
  bool exists(const std::string& path) { return std::filesystem::exists(fsPath(path)); }
};

TEST(PrepareBrowserProfile, NewProfileGetsOnlyTheGrants) {
  Profile p;
  ASSERT_TRUE(p.prepare());
  EXPECT_EQ(p.written(), grantsOnly({kMain, kWww}));
  EXPECT_FALSE(p.exists(p.temporary));
}

TEST(PrepareBrowserProfile, ReplacesTheBrowsersFileKeepingItsSettings) {
  Profile p;
  install::testing::writeFile(
      p.preferences, R"({"profile":{"name":"Kişi 1"},"session":{"restore_on_startup":1}})");
  ASSERT_TRUE(p.prepare());
  const json::value got = p.written();
  EXPECT_EQ(got.at("profile").at("name"), "Kişi 1");
  EXPECT_EQ(got.at("session").at("restore_on_startup"), 1);
  EXPECT_EQ(got.at("profile").at("content_settings").at("exceptions").at("loopback_network"),
            grantsOnly({kMain, kWww})
                .at("profile")
                .at("content_settings")
                .at("exceptions")
                .at("loopback_network"));
  EXPECT_FALSE(p.exists(p.temporary));
  EXPECT_FALSE(p.exists(p.bad));
}

TEST(PrepareBrowserProfile, LeavesAFileThatAlreadyGrantsUntouched) {
  Profile p;
  // The browser's own spacing would not survive a rewrite.
  const std::string own =
      "{ \"profile\" : { \"content_settings\" : { \"exceptions\" : { "
      "\"loopback_network\" : { \"" +
      kMain + "\" : { \"setting\" : 1 } } } } } }";
  install::testing::writeFile(p.preferences, own);
  ASSERT_TRUE(p.prepare({"https://talvoren.com.tr"}));
  EXPECT_EQ(install::testing::readFile(p.preferences), own);
}

TEST(PrepareBrowserProfile, MalformedFileIsKeptAsBadAndReplaced) {
  Profile p;
  install::testing::writeFile(p.bad, "an older one");
  install::testing::writeFile(p.preferences, "{\"profile\":{garbage");
  ASSERT_TRUE(p.prepare());
  EXPECT_EQ(install::testing::readFile(p.bad), "{\"profile\":{garbage");
  EXPECT_EQ(p.written(), grantsOnly({kMain, kWww}));
}

TEST(PrepareBrowserProfile, NothingWrittenWithoutAnOriginToGrant) {
  Profile p;
  ASSERT_TRUE(p.prepare({"http://talvoren.com.tr", "null"}));
  EXPECT_FALSE(p.exists(p.dir));
}

TEST(PrepareBrowserProfile, UnreadablePreferencesAreReportedAndLeftAlone) {
  Profile p;
  std::filesystem::create_directories(fsPath(p.preferences));
  install::testing::writeFile(joinPath(p.preferences, "inside"), "x");
  const Status got = p.prepare();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "tarayıcı ayar dosyası bir dosya değil");
  EXPECT_EQ(install::testing::readFile(joinPath(p.preferences, "inside")), "x");
  EXPECT_FALSE(p.exists(p.bad));
  EXPECT_FALSE(p.exists(p.temporary));
}

}  // namespace
}  // namespace dravok::window
