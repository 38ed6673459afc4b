// When the till is busy for the switch, and what the cashier is told: a request under way by its
// path, each area's probe, and a keyed sale of the last hour without an end in the journal.
#include "agent/update/till_activity.h"

#include <gtest/gtest.h>

#include "tests/unit/agent/http/every_request.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;

const std::string kSale = "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.";
const std::string kPrint =
    "Fiş yazdırılırken güncelleme yapılamaz; yazdırma bitince yeniden deneyin.";
const std::string kScale =
    "Tartı kullanılırken güncelleme yapılamaz; tartım bitince yeniden deneyin.";
const std::string kOther =
    "Kasada bir işlem sürerken güncelleme yapılamaz; işlem bitince yeniden deneyin.";

TEST(TillActivity, ARequestUnderWayIsBusyWithWhatItsPathDoes) {
  const struct {
    const char* path;
    const std::string& words;
  } cases[] = {
      {"/terminal", kSale},       {"/terminal/cmd", kSale}, {"/print", kPrint},
      {"/print/held/a1", kPrint}, {"/drawer", kPrint},      {"/scale/watch", kScale},
      {"/printers", kOther},      {"/terminalx", kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    http::RequestActivity requests({"/ping"});
    TillActivity till(requests, {});
    http::Router router;
    router.add(c.path, [](http::Request&, http::Reply&) {});
    const http::HeadPhase front = http::frontPhase(
        std::make_shared<const http::Router>(std::move(router)), {}, requests.hook());
    http::Request r;
    r.method = "POST";
    r.path = r.target = c.path;
    r.headers = {{"Host", "127.0.0.1:17788"}};
    http::HeadDecision underWay = front(r);
    EXPECT_EQ(till.busyWhy(), c.words);
    EXPECT_EQ(till.hold(), c.words);
    till.release();
  }
}

TEST(TillActivity, EachProbeSaysWhatKeepsTheTillBusy) {
  dravok::testing::FakeClock clock;
  http::RequestActivity requests({"/ping"}, clock);
  bool watching = false, printing = false;
  TillActivity till(requests, {{BusyWith::scale, [&] { return watching; }},
                               {BusyWith::print, [&] { return printing; }}});
  EXPECT_EQ(till.busyWhy(), std::nullopt);
  watching = true;
  EXPECT_EQ(till.busyWhy(), kScale);
  watching = false;
  printing = true;
  EXPECT_EQ(till.hold(), kPrint) << "a probe counts at the gate too";
  printing = false;
  EXPECT_EQ(till.hold(), std::nullopt);
  clock.advance(10min);
  EXPECT_EQ(till.quietFor(), 10min);
}

TEST(SaleJournal, AKeyedSaleOfTheLastHourWithoutAnEndHoldsTheSwitch) {
  dravok::testing::ScratchDir dir;
  const std::string path = dir.sub("satis-gunlugu.jsonl");
  const auto received = [](const std::string& key, std::int64_t time) {
    return R"({"time":)" + std::to_string(time) + R"(,"key":")" + key +
           R"(","step":"received","action":"sale","amount":"15","method":"card"})" + "\n";
  };
  const auto replied = [](const std::string& key, std::int64_t time) {
    return R"({"time":)" + std::to_string(time) + R"(,"key":")" + key +
           R"(","step":"reply","reply":{"status":"paid","message":"ok"}})" + "\n";
  };
  const std::int64_t now = 1'800'000'000;
  const std::int64_t since = now - 3600;
  EXPECT_FALSE(saleJournalOpen(path, since)) << "no journal";
  dravok::testing::ScratchDir::write(dir / "satis-gunlugu.jsonl",
                                     received("a", now - 60) + replied("a", now - 50));
  EXPECT_FALSE(saleJournalOpen(path, since)) << "ended";
  dravok::testing::ScratchDir::write(
      dir / "satis-gunlugu.jsonl",
      received("a", now - 7200) + received("b", now - 60) + replied("b", now - 50));
  EXPECT_FALSE(saleJournalOpen(path, since)) << "cut short, but two hours ago";
  dravok::testing::ScratchDir::write(
      dir / "satis-gunlugu.jsonl",
      received("a", now - 120) + received("b", now - 60) + replied("b", now - 50));
  EXPECT_TRUE(saleJournalOpen(path, since)) << "cut short two minutes ago";
}

}  // namespace
}  // namespace dravok::update
