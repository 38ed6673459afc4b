/*
 * Checks how the update settings are read: which feed addresses are accepted, what each field
 * falls back to, and what is reported when a value is not taken. usableFeedUrl is tested alone
 * first, then readUpdateSetting on parsed JSON with a default address and a callback that collects
 * the complaints. The last test goes through loadConfig and encodeConfigFile with a real file,
 * where the outcome is read from the shared config().
 */
#include "agent/core/update_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/config.h"
#include "common/json/json_codec.h"
#include "tests/unit/common/temp_folder.h"

namespace dravok::core {
namespace {

// HTTPS may name another host, while plain HTTP is taken only when the whole host is the loopback
// address or localhost. The host must be cut out before it is compared: in an address with an @,
// what stands before it is user information and the real host follows. Letter case is ignored in
// the host but not in the scheme. A port may be left out, but a colon with no digits, or with
// other characters among them, is refused.
TEST(FeedUrl, SecureAnywhereAndPlainOnlyToThisComputer) {
  const struct {
    const char* url;
    bool usable;
  } cases[] = {
      {"https://guncelleme.talvoren.com.tr/nimbrel/", true},
      {"https://guncelleme.talvoren.com.tr:8443/", true},
      {"http://127.0.0.1:8000/", true},
      {"http://127.0.0.1/", true},
      {"http://127.0.0.1", true},
      {"http://localhost:8000/feed/", true},
      {"http://LOCALHOST:8000/", true},
      // A prefix alone would take each of these, whose host is another computer.
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://localhost:80@example.com/", false},
      {"http://127.0.0.10/", false},
      // Another computer over plain HTTP, another scheme, or not an address at all.
      {"http://guncelleme.talvoren.com.tr/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///C:/feed/", false},
      {"HTTPS://example.com/", false},
      {"https://", false},
      {"https:///feed/", false},
      {"https://user@example.com/", false},
      {"https://example.com:/", false},
      {"https://example.com:80a/", false},
      {"https://exa mple.com/", false},
      {"https://example.com/\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(usableFeedUrl(c.url), c.usable) << c.url;
}

TEST(UpdateSettings, EachPartIsReadOrSkippedOnItsOwn) {
  // One settings text with the build's default address, and what must come out. An empty
  // firstCheck means no first check time was taken, which differs from 0, an accepted value. The
  // fields are filled by position, so the order here must match the rows.
  struct Case {
    const char* file;
    const char* defaultUrl;
    std::string url;
    double checkHours, idleMinutes;
    std::optional<double> firstCheck;
    std::vector<std::string> skipped;
  };
  // The start shared by the complaints about an address. The refused address follows it, or words
  // saying the value is not text when it is a number.
  const std::string urlWords =
      "\"url\" https:// ile ya da bu bilgisayar için http://127.0.0.1 veya http://localhost ile "
      "başlayan bir adres olmalı: ";
  // Each field stands alone: a refused address still lets check_hours 2 through, and three bad
  // numbers leave a good address in place. Spaces around an address are trimmed. Zero is allowed
  // for idle_minutes but not for check_hours, which must be above it. A null update counts as
  // absent and brings no complaint, whereas a string there brings one.
  const Case cases[] = {
      // Today's files: no checks, or the build's feed.
      {R"({"origins":["https://a.example"]})", "", "", 6, 10, {}, {}},
      {R"({"update":null})", "", "", 6, 10, {}, {}},
      {R"({"origins":["https://a.example"]})",
       "https://f.example/",
       "https://f.example/",
       6,
       10,
       {},
       {}},
      {R"({"update":{"url":" https://f.example/n/ ","check_hours":12}})",
       "",
       "https://f.example/n/",
       12,
       10,
       {},
       {}},
      {R"({"update":{"url":"http://127.0.0.1:8000/","check_hours":0.5,"idle_minutes":0,)"
       R"("first_check_minutes":0.1}})",
       "",
       "http://127.0.0.1:8000/",
       0.5,
       0,
       0.1,
       {}},
      // "" turns the build's feed off.
      {R"({"update":{"url":""}})", "https://f.example/", "", 6, 10, {}, {}},
      {R"({"update":{}})", "https://f.example/", "https://f.example/", 6, 10, {}, {}},
      // An address that is not taken leaves the build's feed (here none), and says why.
      {R"({"update":{"url":"http://guncelleme.example.com/","check_hours":2}})",
       "",
       "",
       2,
       10,
       {},
       {urlWords + "http://guncelleme.example.com/"}},
      {R"({"update":{"url":"http://localhost.example.com/"}})",
       "https://f.example/",
       "https://f.example/",
       6,
       10,
       {},
       {urlWords + "http://localhost.example.com/"}},
      {R"({"update":{"url":5}})", "", "", 6, 10, {}, {urlWords + "metin değil"}},
      {R"({"update":"https://f.example/"})", "", "", 6, 10, {}, {"update bir nesne değil"}},
      // Numbers of the wrong kind keep their defaults; the address stands.
      {R"({"update":{"url":"https://f.example/","check_hours":0,"idle_minutes":-1,)"
       R"("first_check_minutes":"hemen"}})",
       "",
       "https://f.example/",
       6,
       10,
       {},
       {"\"check_hours\" sıfırdan büyük bir sayı olmalı",
        "\"idle_minutes\" sıfır ya da daha büyük bir sayı olmalı",
        "\"first_check_minutes\" sıfır ya da daha büyük bir sayı olmalı"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> skipped;
    const auto file = parseJson(c.file);
    // Ends the test here if a row is not valid JSON, because the next step dereferences the
    // result.
    ASSERT_TRUE(file);
    // The callback receives a view, so its text is copied into a string that can be compared after
    // the call.
    const UpdateSetting got = readUpdateSetting(
        *file, c.defaultUrl, [&](std::string_view why) { skipped.emplace_back(why); });
    EXPECT_EQ(got.url, c.url);
    EXPECT_EQ(got.checkHours, c.checkHours);
    EXPECT_EQ(got.idleMinutes, c.idleMinutes);
    EXPECT_EQ(got.firstCheckMinutes, c.firstCheck);
    // Compares the order as well as the words: complaints come as check_hours, idle_minutes,
    // first_check_minutes. An empty list proves that nothing was reported for good input.
    EXPECT_EQ(skipped, c.skipped);
  }
}

// The update part is read but not written back, so saving a loaded configuration through
// encodeConfigFile would drop the address a technician had entered.
TEST(UpdateSettings, ReadFromTheFileBesideTheRestAndLeftOutOfTheFileWritten) {
  TempFolder folder;
  const std::string path = folder.file("ayarlar.json");
  folder.write("ayarlar.json",
               R"({"origins":["https://dukkan.example"],"update":{"url":"https://f.example/"}})");
  loadConfig(path);
  EXPECT_EQ(config().origins, std::vector<std::string>{"https://dukkan.example"});
  EXPECT_EQ(config().update.url, "https://f.example/");
  // A file written at the first start says nothing of updates.
  EXPECT_EQ(encodeConfigFile(config()).find("update"), std::string::npos);
  // Loading a second time over the same path shows that the address from the first load does not
  // linger in config() once the file no longer has it.
  folder.write("ayarlar.json", encodeConfigFile(defaultConfig()));
  loadConfig(path);
  EXPECT_EQ(config().update.url, "");
}

}  // namespace
}  // namespace dravok::core
