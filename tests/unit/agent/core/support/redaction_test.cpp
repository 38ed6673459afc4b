/*
 * Checks that card numbers and secrets are replaced by three asterisks before text or settings
 * leave the agent's hands. Plain text goes through redactText, compared character for character.
 * Settings go through redactSettings and are parsed again, so those checks look at values, not at
 * layout. Input that does not parse as JSON is expected to come back with its secrets hidden all
 * the same.
 */
#include "agent/core/support/redaction.h"

#include <gtest/gtest.h>

#include "common/json/json_codec.h"

namespace dravok::core::support {
namespace {

// A run of digits is judged whole: a 20-digit run stays, although a shorter stretch of it could
// look like a card. Letters touching the run do not protect it. The last digit decides Luhn's
// check: 4111111111111111 sums to 30 and is hidden, while the same number ending in 2 sums to 31
// and stays.
TEST(Redaction, CardNumbersAreHiddenWhereverTheyStandAndOtherNumbersStay) {
  const struct {
    const char* text;
    const char* redacted;
  } cases[] = {
      {"kart 4111111111111111 onaylandı", "kart *** onaylandı"},
      {"pan=5500005555555559;", "pan=***;"},
      {"x4111111111111111y", "x***y"},                           // inside other text
      {"{\"card\":\"378282246310005\"}", "{\"card\":\"***\"}"},  // 15 digits (Amex)
      {"6011111111111117 6011000990139424", "*** ***"},
      // Not cards: too short, too long, or failing Luhn's check.
      {"fiş 123456789012", "fiş 123456789012"},
      {"4111111111111112", "4111111111111112"},
      {"41111111111111111111", "41111111111111111111"},  // 20 digits
      {"tutar 12,50 TL, Z 42 / fiş 17", "tutar 12,50 TL, Z 42 / fiş 17"},
      // A masked number the register gives stays as it is.
      {"454360******4242", "454360******4242"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactText(c.text), c.redacted) << c.text;
}

// Only the value goes, so the line still shows which field was there. A quoted value runs past an
// escaped quote; stopping at it would leave the 34 of 12\"34 readable. An unquoted value ends at
// the space, which keeps Amount=1250. A name holding "key" is not enough by itself:
// idempotency_key keeps its value.
TEST(Redaction, PasswordsInLogsAndJournalsAreHiddenButTheirKeysStay) {
  const struct {
    const char* text;
    const char* redacted;
  } cases[] = {
      {R"({"cashier":"1","cashier_pwd":"1234","key":"sepet-1"})",
       R"({"cashier":"1","cashier_pwd":"***","key":"sepet-1"})"},
      {R"({"cashier_pwd" : "12\"34"})", R"({"cashier_pwd" : "***"})"},
      {"CashierId=1 CashierPwd=4321 Amount=1250", "CashierId=1 CashierPwd=*** Amount=1250"},
      {R"("kasiyer_şifre":"9999")", R"("kasiyer_şifre":"***")"},
      {R"("Şifre":"9999")", R"("Şifre":"***")"},
      {R"("api_token":"abc")", R"("api_token":"***")"},
      {R"("idempotency_key":"fis-1")", R"("idempotency_key":"fis-1")"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactText(c.text), c.redacted) << c.text;
}

TEST(Redaction, SettingsLoseEveryValueWhoseNameIsASecretsAtAnyDepth) {
  const std::string settings = R"({
    "origins": ["https://talvoren.com.tr"],
    "api_key": "k-123",
    "update": {"url": "https://x.example/", "token": "t-1"},
    "network_printers": [{"name": "Mutfak", "address": "10.0.0.9", "Şifre": "p"}],
    "note": "kart 4111111111111111",
    "secret_count": 3,
    "AccessToken": {"nested": "object"}
  })";
  const auto parsed = parseJson(redactSettings(settings));
  ASSERT_TRUE(parsed);
  const auto& o = parsed->as_object();
  EXPECT_EQ(o.at("api_key"), "***");
  EXPECT_EQ(o.at("update").at("token"), "***");
  EXPECT_EQ(o.at("update").at("url"), "https://x.example/");
  EXPECT_EQ(o.at("network_printers").at(0).at("Şifre"), "***");
  EXPECT_EQ(o.at("network_printers").at(0).at("address"), "10.0.0.9");
  EXPECT_EQ(o.at("note"), "kart ***");
  // The name decides, not the type: the number 3 becomes the string of asterisks, and below it a
  // whole object is replaced by one.
  EXPECT_EQ(o.at("secret_count"), "***");
  EXPECT_EQ(o.at("AccessToken"), "***");
  EXPECT_EQ(o.at("origins").at(0), "https://talvoren.com.tr");
  // A file that is no JSON (a technician's trailing comma) is hidden as text.
  EXPECT_EQ(redactSettings(R"({"api_token": "abc",})"), R"({"api_token": "***",})");
}

}  // namespace
}  // namespace dravok::core::support
