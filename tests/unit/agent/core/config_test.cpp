#include "agent/core/config.h"

#include <gtest/gtest.h>

#include <optional>

#include "agent/core/config_defaults.h"
#include "tests/unit/common/temp_folder.h"

namespace dravok::core {
namespace {

class ConfigFile : public ::testing::Test {
 protected:
  void write(const std::string& text) { folder_.write("ayarlar.json", text); }
  std::string read() { return folder_.read("ayarlar.json"); }

  TempFolder folder_;
  const std::string path_ = folder_.file("ayarlar.json");
};

// loadConfig changes the process-wide record, so each test starts from the defaults again by
// loading a file that holds them.
TEST_F(ConfigFile, MissingFileIsWrittenWithTheDefaultsByteForByte) {
  loadConfig(path_);
  const std::string host = kDefaultOriginHost;
  EXPECT_EQ(read(), "{\n  \"origins\": [\n    \"https://" + host + "\",\n    \"https://www." +
                        host + "\"\n  ]\n}");
  EXPECT_EQ(config().origins, defaultConfig().origins);
}

TEST_F(ConfigFile, UnusableFilesLeaveDefaultsAndAreNotRewritten) {
  const std::string cases[] = {
      R"({"origins":[],"app_name":"Dükkan","app_url":"https://x.example"})",  // empty list
      R"({"origins":null,"app_name":"Dükkan"})",                              // null list
      R"({"app_name":"Dükkan"})",                                             // no list
      R"({"origins":["https://a.example",5]})",                               // wrong type
      R"({"origins":"https://a.example"})",                                   // not a list
      "not json",
  };
  for (const auto& text : cases) {
    loadConfig(path_);  // reset from an earlier case
    write(encodeConfigFile(defaultConfig()));
    loadConfig(path_);
    write(text);
    loadConfig(path_);
    EXPECT_EQ(config().origins, defaultConfig().origins) << text;
    EXPECT_EQ(config().appName, "") << text;
    EXPECT_EQ(read(), text) << "file must stay untouched";
  }
}

TEST_F(ConfigFile, AByteOrderMarkAsNotepadWritesItIsRead) {
  const std::string text =
      "\xEF\xBB\xBF{\r\n  \"origins\": [\"https://dukkan.example\"],\r\n  \"app_name\": "
      "\"Dükkan\"\r\n}";
  write(text);
  loadConfig(path_);
  EXPECT_EQ(config().origins, std::vector<std::string>{"https://dukkan.example"});
  EXPECT_EQ(config().appName, "Dükkan");
  EXPECT_EQ(read(), text) << "the file stays as the shop saved it";
  // Only one mark, and only at the start.
  for (const std::string spoiled : {"\xEF\xBB\xBF\xEF\xBB\xBF{\"origins\":[\"https://a.example\"]}",
                                    " \xEF\xBB\xBF{\"origins\":[\"https://a.example\"]}"}) {
    loadConfig(path_);
    write(encodeConfigFile(defaultConfig()));
    loadConfig(path_);
    write(spoiled);
    loadConfig(path_);
    EXPECT_EQ(config().origins, defaultConfig().origins);
  }
  write(encodeConfigFile(defaultConfig()));
  loadConfig(path_);
}

TEST_F(ConfigFile, ReadFileReplacesTheRecordWhole) {
  write(R"({"Origins":["https://dukkan.example/"],"unknown":1})");
  loadConfig(path_);
  EXPECT_EQ(config().origins, std::vector<std::string>{"https://dukkan.example/"});
  EXPECT_EQ(config().appURL, "");
  EXPECT_EQ(appURL(), "https://dukkan.example/acilis?uygulama=masaustu");
  write(encodeConfigFile(defaultConfig()));
  loadConfig(path_);
}

TEST_F(ConfigFile, NameCutInsideAnEmojiIsRead) {
  write(R"({"origins":["https://a.example"],"app_name":"Dükkan \ud83c"})");
  loadConfig(path_);
  EXPECT_EQ(config().appName, "Dükkan \xEF\xBF\xBD");
  write(encodeConfigFile(defaultConfig()));
  loadConfig(path_);
}

// Network printers are read entry by entry: an entry of another shape is skipped with a log
// line, and the rest of the settings hold.
TEST(NetworkPrinterSettings, EntriesOfAnotherShapeAreSkippedAndTheRestHold) {
  const auto file = parseJson(R"({"origins":["https://a.example"],"network_printers":[
      {"name":"Mutfak","address":"192.168.1.50"},
      {"name":"  Bar ","address":" bar.local:9101 "},
      {"name":"","address":"10.0.0.1"},
      {"name":"Sayı","address":9100},
      "Kasa",
      {"address":"10.0.0.2"}
  ]})");
  ASSERT_TRUE(file);
  std::vector<std::string> skipped;
  const auto printers =
      readNetworkPrinters(*file, [&](std::string_view why) { skipped.emplace_back(why); });
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].name, "Mutfak");
  EXPECT_EQ(printers[1].name, "Bar");
  EXPECT_EQ(printers[1].address, "bar.local:9101");
  EXPECT_EQ(skipped.size(), 4u);
  EXPECT_EQ(skipped.front(), "#3: \"name\" ve \"address\" metin olmalı");
  // Not a list, or none at all.
  skipped.clear();
  EXPECT_TRUE(
      readNetworkPrinters(*parseJson(R"({"network_printers":{"a":1}})"), [&](std::string_view why) {
        skipped.emplace_back(why);
      }).empty());
  EXPECT_EQ(skipped, std::vector<std::string>{"network_printers bir liste değil"});
  EXPECT_TRUE(readNetworkPrinters(*parseJson(R"({"origins":[]})"), [](std::string_view) {
                FAIL() << "nothing to skip";
              }).empty());
}

TEST(NetworkPrinterSettings, TheDrawersSenseIsKeptAsWrittenForThePrintersToRead) {
  const auto file = parseJson(R"({"network_printers":[
      {"name":"Mutfak","address":"10.0.0.9"},
      {"name":"Bar","address":"10.0.0.8","drawer_open_when":" low "},
      {"name":"Depo","address":"10.0.0.7","drawer_open_when":1},
      {"name":"Kiler","address":"10.0.0.6","drawer_open_when":null}
  ],"serial_printers":[{"name":"Kasa","port":"COM4","drawer_open_when":"high"}]})");
  ASSERT_TRUE(file);
  const auto never = [](std::string_view why) { ADD_FAILURE() << why; };
  const auto network = readNetworkPrinters(*file, never);
  ASSERT_EQ(network.size(), 4u);
  EXPECT_EQ(network[0].drawerOpenWhen, std::nullopt);
  EXPECT_EQ(network[1].drawerOpenWhen, "low");
  EXPECT_EQ(network[2].drawerOpenWhen, "1") << "a value that is no text is kept to be named";
  EXPECT_EQ(network[3].drawerOpenWhen, std::nullopt);
  const auto serial = readSerialPrinters(*file, never);
  ASSERT_EQ(serial.size(), 1u);
  EXPECT_EQ(serial[0].drawerOpenWhen, "high");
}

TEST_F(ConfigFile, AFileWithABadNetworkPrinterKeepsItsOrigins) {
  write(
      R"({"origins":["https://dukkan.example"],"network_printers":[5,{"name":"Mutfak","address":"10.0.0.9:9100"}]})");
  loadConfig(path_);
  EXPECT_EQ(config().origins, std::vector<std::string>{"https://dukkan.example"});
  ASSERT_EQ(config().networkPrinters.size(), 1u);
  EXPECT_EQ(config().networkPrinters[0].address, "10.0.0.9:9100");
}

// Serial printers are read the same way: each entry on its own, the line settings left as the
// file gives them (the print area fills in the defaults).
TEST(SerialPrinterSettings, EachEntryIsReadOrSkippedOnItsOwn) {
  const struct {
    const char* entry;
    std::optional<SerialPrinterSetting> read;  // nothing: skipped
    const char* why;
  } cases[] = {
      {R"({"name":"Kasa","port":"COM4"})", SerialPrinterSetting{"Kasa", "COM4"}, ""},
      {R"({"name":" Kasa ","port":" com4 ","baud":19200,"bits":7,"parity":"E","stop":2,"flow":"dtr_dsr"})",
       SerialPrinterSetting{"Kasa", "com4", 19200, 7, "E", 2, "dtr_dsr"}, ""},
      {R"({"name":"Kasa","port":"COM4","baud":null,"parity":null,"flow":null})",
       SerialPrinterSetting{"Kasa", "COM4"}, ""},
      // A port or flow that is no COM port or known flow is the print area's to refuse.
      {R"({"name":"Kasa","port":"LPT1","flow":"rts"})",
       SerialPrinterSetting{"Kasa", "LPT1", 0, 0, "", 0, "rts"}, ""},
      {R"({"name":"","port":"COM4"})", std::nullopt, "#1: \"name\" ve \"port\" metin olmalı"},
      {R"({"port":"COM4"})", std::nullopt, "#1: \"name\" ve \"port\" metin olmalı"},
      {R"({"name":"Kasa","port":4})", std::nullopt, "#1: \"name\" ve \"port\" metin olmalı"},
      {R"("Kasa")", std::nullopt, "#1: \"name\" ve \"port\" metin olmalı"},
      {R"({"name":"Kasa","port":"COM4","baud":"9600"})", std::nullopt,
       "#1: \"baud\", \"bits\" ve \"stop\" tam sayı olmalı"},
      {R"({"name":"Kasa","port":"COM4","stop":1.5})", std::nullopt,
       "#1: \"baud\", \"bits\" ve \"stop\" tam sayı olmalı"},
      {R"({"name":"Kasa","port":"COM4","baud":18446744073709551615})", std::nullopt,
       "#1: \"baud\", \"bits\" ve \"stop\" tam sayı olmalı"},
      {R"({"name":"Kasa","port":"COM4","parity":1})", std::nullopt,
       "#1: \"parity\" ve \"flow\" metin olmalı"},
      {R"({"name":"Kasa","port":"COM4","flow":true})", std::nullopt,
       "#1: \"parity\" ve \"flow\" metin olmalı"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto file = parseJson(
        std::string(R"({"origins":["https://a.example"],"serial_printers":[)") + c.entry + "]}");
    ASSERT_TRUE(file);
    std::vector<std::string> skipped;
    const auto printers =
        readSerialPrinters(*file, [&](std::string_view why) { skipped.emplace_back(why); });
    if (!c.read) {
      EXPECT_TRUE(printers.empty());
      EXPECT_EQ(skipped, std::vector<std::string>{c.why});
      continue;
    }
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_TRUE(skipped.empty());
    const SerialPrinterSetting& got = printers[0];
    const SerialPrinterSetting& want = *c.read;
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.baud, want.baud);
    EXPECT_EQ(got.bits, want.bits);
    EXPECT_EQ(got.parity, want.parity);
    EXPECT_EQ(got.stop, want.stop);
    EXPECT_EQ(got.flow, want.flow);
  }
  std::vector<std::string> skipped;
  const auto log = [&](std::string_view why) { skipped.emplace_back(why); };
  EXPECT_TRUE(readSerialPrinters(*parseJson(R"({"serial_printers":"COM4"})"), log).empty());
  EXPECT_EQ(skipped, std::vector<std::string>{"serial_printers bir liste değil"});
  EXPECT_TRUE(readSerialPrinters(*parseJson(R"({"origins":[]})"), [](std::string_view) {
                FAIL() << "nothing to skip";
              }).empty());
}

TEST_F(ConfigFile, SerialPrintersBesideTheRestAndAFileWithoutThemChangesNothing) {
  write(
      R"({"origins":["https://dukkan.example"],"network_printers":[{"name":"Mutfak","address":"10.0.0.9"}],)"
      R"("serial_printers":[{"name":"Kasa","port":"COM4","baud":"hızlı"},{"name":"Kasa","port":"COM5"}]})");
  loadConfig(path_);
  EXPECT_EQ(config().origins, std::vector<std::string>{"https://dukkan.example"});
  ASSERT_EQ(config().networkPrinters.size(), 1u);
  ASSERT_EQ(config().serialPrinters.size(), 1u);
  EXPECT_EQ(config().serialPrinters[0].port, "COM5");

  write(
      R"({"origins":["https://dukkan.example"],"network_printers":[{"name":"Mutfak","address":"10.0.0.9"}]})");
  loadConfig(path_);
  ASSERT_EQ(config().networkPrinters.size(), 1u);
  EXPECT_EQ(config().networkPrinters[0].address, "10.0.0.9");
  EXPECT_TRUE(config().serialPrinters.empty());
  // The file as written at the first start has neither list.
  EXPECT_EQ(encodeConfigFile(config()).find("printers"), std::string::npos);
  write(encodeConfigFile(defaultConfig()));
  loadConfig(path_);
}

TEST(ConfigFileText, NamesAreWrittenOnlyWhenSet) {
  Config c{{"https://a.example"}, "Dükkan <1>", ""};
  EXPECT_EQ(encodeConfigFile(c),
            "{\n  \"origins\": [\n    \"https://a.example\"\n  ],\n  \"app_name\": \"Dükkan "
            "\\u003c1\\u003e\"\n}");
}

TEST(AppName, UsableNamesOnly) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"  Dükkan  ", "Dükkan"}, {"", "dravok"},    {"   ", "dravok"}, {"a/b", "dravok"},
      {"a\\b", "dravok"},       {"a:b", "dravok"}, {"a*b", "dravok"}, {"a?b", "dravok"},
      {"a\"b", "dravok"},       {"a<b", "dravok"}, {"a>b", "dravok"}, {"a|b", "dravok"},
      {"Kasa 1", "Kasa 1"},
  };
  for (const auto& c : cases) {
    Config cfg = defaultConfig();
    cfg.appName = c.given;
    EXPECT_EQ(appName(cfg), c.expected) << c.given;
  }
}

TEST(AppURL, OnlySecureOrLocalhostAddressesAreTaken) {
  const struct {
    std::vector<std::string> origins;
    const char* url;
    const char* expected;
  } cases[] = {
      {{"https://a.example"}, " https://app.example/x ", "https://app.example/x"},
      {{"https://a.example"}, "http://localhost:5173/kasa", "http://localhost:5173/kasa"},
      {{"https://a.example"}, "HTTPS://app.example", "https://a.example/acilis?uygulama=masaustu"},
      {{"https://a.example"},
       "http://127.0.0.1:8080",
       "https://a.example/acilis?uygulama=masaustu"},
      {{"https://a.example"}, "app.example", "https://a.example/acilis?uygulama=masaustu"},
      {{"https://a.example///"}, "", "https://a.example/acilis?uygulama=masaustu"},
  };
  for (const auto& c : cases) {
    Config cfg{c.origins, "", c.url};
    EXPECT_EQ(appURL(cfg), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace dravok::core
