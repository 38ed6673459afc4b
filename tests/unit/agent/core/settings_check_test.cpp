#include "agent/core/settings_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "agent/core/config.h"
#include "common/files/platform.h"
#include "tests/unit/common/temp_folder.h"

namespace dravok::core {
namespace {

struct Case {
  const char* what;
  std::string text;
  std::string reason;  // empty: the file gives settings
  std::size_t line, column;
};

// What a technician's hand edit gets wrong, each with the place a text editor shows: lines and
// columns from 1, a column counting characters.
TEST(SettingsProblem, NamesTheFirstFaultAndWhereTheReadingStopped) {
  const Case cases[] = {
      {"a trailing comma in the list", "{\n  \"origins\": [\n    \"https://a.example\",\n  ]\n}",
       "beklenmeyen “]”", 4, 3},
      {"a trailing comma after the last key", "{\"origins\": [\"https://a.example\"],\n}",
       "beklenmeyen “}”", 2, 1},
      {"a missing comma", "{\"origins\": [\"https://a\" \"https://b\"]}", "beklenmeyen “\"”", 1,
       26},
      {"the column counts characters, not bytes", "{\"app_name\": \"Dükkan\" x}", "beklenmeyen “x”",
       1, 23},
      {"an unexpected Turkish letter is named whole", "{\"origins\": ş}", "beklenmeyen “ş”", 1, 13},
      {"a byte that is no character", "{\"a\": 1 \x01}", "beklenmeyen bayt 0x01", 1, 9},
      {"a byte that starts no UTF-8", "\xff{}", "beklenmeyen bayt 0xFF", 1, 1},
      {"a save cut short", "{\"origins\": [\"https://a.example\"", "dosya yarıda bitiyor", 1, 33},
      {"an empty file", "", "dosya yarıda bitiyor", 1, 1},
      {"only blanks", "  \r\n ", "dosya yarıda bitiyor", 2, 2},
      {"saved as UTF-16 by Notepad", std::string("\xFF\xFE{\0", 4),
       "dosya UTF-16 olarak kaydedilmiş; UTF-8 olarak kaydedin", 1, 1},
      {"a list, not an object", "[\"https://a.example\"]",
       "ayarlar bir JSON nesnesi ({ … }) olmalı", 1, 1},
      {"origins as a text",
       "{\n  \"app_name\": \"Dükkan\",\n  \"origins\": \"https://a.example\"\n}",
       "“origins” bir liste olmalı: [\"https://…\"]", 3, 14},
      {"an origin that is no text", "{\"origins\": [\"https://a.example\", 5]}",
       "“origins” listesindeki her site metin olmalı", 1, 35},
      {"keys match without letter case", "{\"ORIGINS\": {}}",
       "“origins” bir liste olmalı: [\"https://…\"]", 1, 13},
      {"app_name of another type", "{\"origins\": [\"https://a\"], \"app_name\": 5}",
       "“app_name” metin olmalı", 1, 40},
      {"app_url of another type", "{\"origins\": [\"https://a\"], \"App_Url\": [\"x\"]}",
       "“app_url” metin olmalı", 1, 39},
      {"an empty list", "{\"origins\": [ ], \"app_name\": \"Dükkan\"}", "“origins” listesi boş", 1,
       13},
      {"no list", "{\"app_name\": \"Dükkan\"}", "“origins” listesi yok", 0, 0},
      {"a null list", "{\"origins\": null}", "“origins” listesi yok", 0, 0},
      {"a later list stands for the earlier one", "{\"origins\": [\"https://a\"], \"origins\": []}",
       "“origins” listesi boş", 1, 39},
      {"too deep", std::string(70, '[') + std::string(70, ']'),
       "JSON en çok 64 düzey iç içe olabilir", 1, 65},
      {"good settings", "{\"origins\": [\"https://a\", null], \"other\": {\"x\": [1, \"]\"]}}", "",
       0, 0},
      {"strings holding brackets and escapes are walked over",
       "{\"a\": \"}\\\"]\", \"origins\": [\"https://a\"]}", "", 0, 0},
  };
  for (const auto& c : cases) {
    const auto problem = settingsProblem(c.text);
    if (c.reason.empty()) {
      EXPECT_FALSE(problem) << c.what << ": " << problem->reason;
      continue;
    }
    ASSERT_TRUE(problem) << c.what;
    EXPECT_EQ(problem->reason, c.reason) << c.what;
    EXPECT_EQ(problem->line, c.line) << c.what;
    EXPECT_EQ(problem->column, c.column) << c.what;
  }
}

TEST(SettingsProblem, TextNamesTheFileThePlaceAndTheDefaults) {
  EXPECT_EQ(settingsProblemText({"beklenmeyen “]”", 4, 3}),
            "ayarlar.json kullanılmadı (satır 4, sütun 3: beklenmeyen “]”); varsayılan ayarlar "
            "geçerli");
  EXPECT_EQ(settingsProblemText({"“origins” listesi yok"}),
            "ayarlar.json kullanılmadı (“origins” listesi yok); varsayılan ayarlar geçerli");
}

// Loading keeps the defaults and says why, after the Notepad byte-order mark; a good file and a
// missing one say nothing.
TEST(SettingsProblem, LoadingTellsWhyAFileWasNotTaken) {
  TempFolder folder;
  const std::string path = folder.file("ayarlar.json");
  folder.write("ayarlar.json", "\xEF\xBB\xBF{\r\n  \"origins\": [\"https://a.example\",]\r\n}");
  loadConfig(path);
  ASSERT_TRUE(config().notTaken);
  EXPECT_EQ(config().notTaken->reason, "beklenmeyen “]”");
  EXPECT_EQ(config().notTaken->line, 2u);
  EXPECT_EQ(config().notTaken->column, 35u);
  EXPECT_EQ(config().origins, defaultConfig().origins);

  folder.write("ayarlar.json", "{\"origins\": [\"https://a.example\"]}");
  loadConfig(path);
  EXPECT_FALSE(config().notTaken);
  std::filesystem::remove(fsPath(path));
  loadConfig(path);
  EXPECT_FALSE(config().notTaken);
  folder.write("ayarlar.json", encodeConfigFile(defaultConfig()));
  loadConfig(path);
}

}  // namespace
}  // namespace dravok::core
