// Keyed prints through the routes: a repeat answers the first reply and prints nothing, another
// body under the key is refused, a print cut short after its bytes may have gone is never
// printed again by itself, and a reply where nothing was sent decides nothing.
#include <gtest/gtest.h>

#include "tests/unit/agent/print/keyed/keyed_routes.h"

namespace dravok::print::keyed {
namespace {

using testing::KeyedRoutes;
using testing::kReceipt;

const std::string kUnknown =
    "{\"error\":\"Bu fişin yazdırılıp yazdırılmadığı bilinmiyor; kağıda bakın, gerekirse yeni "
    "anahtarla yeniden yazdırın.\",\"ok\":false}\n";

TEST(KeyedPrints, ARepeatAnswersTheFirstReplyAndPrintsNothing) {
  KeyedRoutes till;
  const auto first = till.call("/print", kReceipt, {"fis-1"});
  EXPECT_EQ(first.status, 200u);
  EXPECT_EQ(first.body, "{\"ok\":true}\n");
  // The same job, its keys in another order: the same request.
  const auto again = till.call(
      "/print", R"({"lines":[{"t":"Çay x2"}],"codepage":13,"printer":"Kasa"})", {"fis-1"});
  EXPECT_EQ(again.status, 200u);
  EXPECT_EQ(again.body, "{\"ok\":true,\"replayed\":true}\n");
  // After a restart too.
  till.start();
  EXPECT_EQ(till.call("/print", kReceipt, {"fis-1"}).body, "{\"ok\":true,\"replayed\":true}\n");
  EXPECT_EQ(till.spooled(), 1u);
  // The drawer's pulse alike.
  EXPECT_EQ(till.call("/drawer", R"({"printer":"Kasa"})", {"cekmece-1"}).body, "{\"ok\":true}\n");
  EXPECT_EQ(till.call("/drawer", R"({"printer":"Kasa"})", {"cekmece-1"}).body,
            "{\"ok\":true,\"replayed\":true}\n");
  EXPECT_EQ(till.spooled(), 2u);
  // Without a key, as always: each request prints.
  EXPECT_EQ(till.call("/print", kReceipt).status, 200u);
  EXPECT_EQ(till.call("/print", kReceipt).status, 200u);
  EXPECT_EQ(till.spooled(), 4u);
}

TEST(KeyedPrints, AKeyIsOneRequestAndAWrongKeyIsRefused) {
  const struct {
    const char* what;
    std::vector<std::string> keys;
    std::string body;
    unsigned status;
    std::string error;
  } cases[] = {
      {"another body under a used key",
       {"fis-1"},
       R"({"printer":"Kasa","lines":[{"t":"Su"}]})",
       422,
       "Bu Idempotency-Key başka bir fişle kullanıldı; yeni fiş için yeni anahtar gönderin."},
      {"the key sent twice",
       {"fis-2", "fis-2"},
       kReceipt,
       400,
       "Geçersiz Idempotency-Key: anahtar 1 ile 255 arasında görünür ASCII karakterden oluşmalı "
       "ve bir kez gönderilmeli."},
      {"an empty key",
       {""},
       kReceipt,
       400,
       "Geçersiz Idempotency-Key: anahtar 1 ile 255 arasında görünür ASCII karakterden oluşmalı "
       "ve bir kez gönderilmeli."},
      {"a key of 256 characters",
       {std::string(256, 'k')},
       kReceipt,
       400,
       "Geçersiz Idempotency-Key: anahtar 1 ile 255 arasında görünür ASCII karakterden oluşmalı "
       "ve bir kez gönderilmeli."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedRoutes till;
    ASSERT_EQ(till.call("/print", kReceipt, {"fis-1"}).status, 200u);
    const auto r = till.call("/print", c.body, c.keys);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, "{\"error\":\"" + c.error + "\",\"ok\":false}\n");
    EXPECT_EQ(till.spooled(), 1u);
  }
  // The drawer's key is not the receipt's.
  KeyedRoutes till;
  ASSERT_EQ(till.call("/print", kReceipt, {"k"}).status, 200u);
  EXPECT_EQ(till.call("/drawer", kReceipt, {"k"}).status, 422u);
}

TEST(KeyedPrints, APrintCutShortAfterItsBytesMayHaveGoneIsNeverPrintedAgainByItself) {
  // The agent was killed after "sending": its repeat is told to look at the paper.
  KeyedRoutes cut(std::string(
      R"({"time":1,"key":"fis-1","step":"received","route":"/print","digest":")" +
      bodyDigest(kReceipt) + "\"}\n" + R"({"time":1,"key":"fis-1","step":"sending"})" + "\n"));
  const auto r = cut.call("/print", kReceipt, {"fis-1"});
  EXPECT_EQ(r.status, 409u);
  EXPECT_EQ(r.body, kUnknown);
  EXPECT_EQ(cut.spooled(), 0u);
  // Killed before "sending": nothing went out, and the repeat prints.
  KeyedRoutes early(
      std::string(R"({"time":1,"key":"fis-1","step":"received","route":"/print","digest":")" +
                  bodyDigest(kReceipt) + "\"}\n"));
  EXPECT_EQ(early.call("/print", kReceipt, {"fis-1"}).status, 200u);
  EXPECT_EQ(early.call("/print", kReceipt, {"fis-1"}).body, "{\"ok\":true,\"replayed\":true}\n");
  EXPECT_EQ(early.spooled(), 1u);
}

TEST(KeyedPrints, AReplyWhereNothingWasSentDecidesNothing) {
  KeyedRoutes till;
  till.spooler.queues = {u"Bar"};  // the cashier's queue is not there yet
  EXPECT_EQ(till.call("/print", kReceipt, {"fis-1"}).status, 500u);
  // A printer out of paper refuses with nothing sent too.
  till.kitchen.state.answers = {{1, 0x1A}, {2, 0x32}, {4, 0x72}};
  const std::string kitchen = R"({"printer":"Mutfak","lines":[{"t":"Lahmacun"}]})";
  EXPECT_EQ(till.call("/print", kitchen, {"mutfak-1"}).status, 503u);
  EXPECT_EQ(till.kitchen.received(), "");
  // Once the queue is there and the paper in, the same keys print, once.
  till.spooler.queues = {u"Kasa"};
  till.kitchen.state.answers = {{1, 0x12}, {2, 0x12}, {4, 0x12}};
  EXPECT_EQ(till.call("/print", kReceipt, {"fis-1"}).status, 200u);
  EXPECT_EQ(till.call("/print", kitchen, {"mutfak-1"}).status, 200u);
  EXPECT_EQ(till.call("/print", kitchen, {"mutfak-1"}).body, "{\"ok\":true,\"replayed\":true}\n");
  EXPECT_EQ(till.spooled(), 1u);
  EXPECT_NE(till.kitchen.received().find("Lahmacun"), std::string::npos);
}

TEST(KeyedPrints, AJournalThatCannotTakeTheStepPrintsNothing) {
  {
    // Held by another program: keyed prints are refused, unkeyed ones print as always.
    KeyedRoutes till{std::string()};
    till.file->failures.failFrom("read", 1, Error{"Erişim engellendi."});
    till.start();
    const auto r = till.call("/print", kReceipt, {"fis-1"});
    EXPECT_EQ(r.status, 503u);
    EXPECT_EQ(
        r.body,
        "{\"error\":\"Yazdırma günlüğü okunamadı (Erişim engellendi.); anahtarlı fiş "
        "yazdırılmadı. Günlüğü açık tutan programı kapatıp yeniden deneyin.\",\"ok\":false}\n");
    EXPECT_EQ(till.spooled(), 0u);
    EXPECT_EQ(till.call("/print", kReceipt).status, 200u);
    EXPECT_EQ(till.spooled(), 1u);
  }
  {
    // The disk fills as "sending" is noted: nothing goes out, and a later repeat prints.
    KeyedRoutes till;
    till.file->failures.fail("write", 2, Error{"Diskte yeterli yer yok."});
    till.file->landsOfFailedWrite = 0;
    const auto r = till.call("/print", kReceipt, {"fis-1"});
    EXPECT_EQ(r.status, 503u);
    EXPECT_EQ(r.body,
              "{\"error\":\"Yazdırma günlüğüne yazılamadı (Diskte yeterli yer yok.); fiş "
              "yazdırılmadı.\",\"ok\":false}\n");
    EXPECT_EQ(till.spooled(), 0u);
    EXPECT_EQ(till.call("/print", kReceipt, {"fis-1"}).status, 200u);
    EXPECT_EQ(till.spooled(), 1u);
  }
}

}  // namespace
}  // namespace dravok::print::keyed
