// The drawer's routes over a fake spooler and fake printers reached directly: its state as each
// printer tells it with its own sense, the refusals of a watch, and a watch's events.
#include "agent/print/drawer/drawer_routes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent/print/print_routes.h"
#include "common/json/json_codec.h"
#include "tests/unit/agent/print/link/fake_printer.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::print::drawer {
namespace {

using link::testing::FakePrinter;

// The two answers differ in one bit alone, 0x12 ^ 0x16 = 0x04, the drawer pin. Whether high means
// open depends on the printer's sense, so neither value says open or closed by itself.
constexpr std::uint8_t kPinLow = 0x12;
constexpr std::uint8_t kPinHigh = 0x16;

// Replaces the sense on a copy of the printer and hands that back. An empty sense stands for a
// setting that could not be understood, which must lead to an unknown drawer and not to a guess.
link::DirectPrinter withSense(link::DirectPrinter printer,
                              std::optional<printer::DrawerSense> sense) {
  printer.drawerSense = sense;
  return printer;
}

// A till with one spooler queue and three direct printers that differ in their drawer sense.
// Members are built in the order declared, so the clock must stay above the printers and the
// printers above the list made from them. The routes are added in the constructor's body, when
// everything they are given exists.
struct DrawerRoutes {
  DrawerRoutes() {
    spooler.queues = {u"Kasa"};
    addPrintRoutes(router, {spooler, direct, lastReceipt, clock});
  }

  // Hands the request straight to the router, with no socket between, and returns the reply whole.
  // Path and query are set apart as well as joined in the target, so they agree as they would in a
  // parsed request.
  http::Reply call(const std::string& method, const std::string& path,
                   const std::string& query = "", const std::string& body = "") {
    http::Request r;
    r.method = method;
    r.path = path;
    r.query = query;
    r.target = query.empty() ? path : path + "?" + query;
    r.body = std::make_shared<http::StringBody>(body);
    http::Reply reply;
    router.serve(r, reply);
    return reply;
  }
  // Expects 200 even when the printer is silent or out of reach: not knowing the drawer is an
  // answer, not an error. A body that is no JSON gives an empty string, which equals no drawer
  // state.
  std::string drawerOf(const std::string& query) {
    const http::Reply reply = call("GET", "/drawer/status", query);
    EXPECT_EQ(reply.status, 200u) << query << " " << reply.body;
    const auto json = parseJson(reply.body);
    return json ? std::string(json->at("drawer").as_string()) : "";
  }

  link::FakeSpooler spooler;
  dravok::testing::FakeClock clock;
  FakePrinter kitchen{clock}, bar{clock}, store{clock};
  // Mutfak keeps the sense networkPrinter gives it, which the cases below show to be open when
  // high. Bar is the reverse and Depo has none, so one and the same pin answer gives three
  // different results.
  link::DirectPrinters direct{
      {link::testing::networkPrinter("Mutfak", kitchen, "192.168.1.50:9100"),
       withSense(link::testing::networkPrinter("Bar", bar, "192.168.1.51:9100"),
                 printer::DrawerSense::openWhenLow),
       withSense(link::testing::networkPrinter("Depo", store, "192.168.1.52:9100"), std::nullopt)},
      {},
      clock};
  LastReceipt lastReceipt;
  http::Router router;
};

TEST(DrawerRoutes, EachPrinterTellsItsDrawerWithItsOwnSense) {
  DrawerRoutes till;
  const struct {
    const char* what;
    std::string query;
    // An empty value means the printer leaves that question unanswered. The cases fill in the
    // printer they ask about and leave the others silent, so an answer taken from the wrong
    // printer shows as unknown.
    std::optional<std::uint8_t> kitchen, bar, store;  // their answers to DLE EOT 1
    bool kitchenRefuses;
    std::string drawer;
  } cases[] = {
      {"pin high, open when high", "printer=Mutfak", kPinHigh, {}, {}, false, "open"},
      {"pin low, open when high", "printer=mutfak", kPinLow, {}, {}, false, "closed"},
      {"pin low, open when low", "printer=Bar", {}, kPinLow, {}, false, "open"},
      {"pin high, open when low", "printer=Bar", {}, kPinHigh, {}, false, "closed"},
      {"a sense the settings could not name", "printer=Depo", {}, {}, kPinHigh, false, "unknown"},
      {"a printer that does not answer", "printer=Mutfak", std::nullopt, {}, {}, false, "unknown"},
      {"a printer that cannot be reached", "printer=Mutfak", kPinHigh, {}, {}, true, "unknown"},
      {"a spooler queue", "printer=Kasa", {}, {}, {}, false, "unknown"},
  };
  // The till is shared by the cases, so each turn sets the answers of all three printers and the
  // refusal again; otherwise one case would see what the last one left.
  for (const auto& c : cases) {
    // A printer that answers nothing answers none of the three.
    till.kitchen.state.answers = c.kitchen
                                     ? link::testing::Answers{{1, c.kitchen}, {2, 0x12}, {4, 0x12}}
                                     : link::testing::Answers{};
    // A refusing printer still has its pin set high, so a drawer reported open would prove that
    // the answer did not come over the connection.
    till.kitchen.state.refuses = c.kitchenRefuses;
    till.bar.state.answers[1] = c.bar;
    till.store.state.answers[1] = c.store;
    EXPECT_EQ(till.drawerOf(c.query), c.drawer) << c.what;
  }
}

TEST(DrawerRoutes, ThePrinterListShowsEachDrawerBesideItsStatus) {
  DrawerRoutes till;
  // Mutfak and Bar give the same pin, so open for one and closed for the other can come only from
  // their senses.
  till.kitchen.state.answers[1] = kPinHigh;
  till.bar.state.answers[1] = kPinHigh;
  const http::Reply reply = till.call("GET", "/printers");
  ASSERT_EQ(reply.status, 200u) << reply.body;
  // Keyed by name, so the order of the list does not matter. A printer missing from the reply
  // gives empty strings below and fails the comparison instead of stopping the test.
  std::map<std::string, std::pair<std::string, std::string>> listed;
  const auto json = parseJson(reply.body);
  ASSERT_TRUE(json);
  for (const auto& p : json->at("printers").as_array()) {
    listed[std::string(p.at("name").as_string())] = {std::string(p.at("status").as_string()),
                                                     std::string(p.at("drawer").as_string())};
  }
  EXPECT_EQ(listed["Kasa"].second, "unknown");
  EXPECT_EQ(listed["Mutfak"], (std::pair<std::string, std::string>{"ready", "open"}));
  EXPECT_EQ(listed["Bar"], (std::pair<std::string, std::string>{"ready", "closed"}));
  EXPECT_EQ(listed["Depo"].second, "unknown");
}

TEST(DrawerRoutes, AJobsLastAnswerIsTheDrawerLastKnown) {
  DrawerRoutes till;
  // Closed before the job and open after it, so the state checked below can come only from the
  // answer given once the pulse was sent.
  till.kitchen.state.answers = {{1, kPinLow}, {2, 0x12}, {4, 0x12}};
  // The pulse opens it: the answer after the job says so.
  till.kitchen.state.answersAfterReceipt =
      link::testing::Answers{{1, kPinHigh}, {2, 0x12}, {4, 0x12}};
  const http::Reply pulse = till.call("POST", "/drawer", "", R"({"printer":"Mutfak"})");
  ASSERT_EQ(pulse.status, 200u) << pulse.body;
  // Reads what the job left behind without asking the printer again, which the single connection
  // counted below confirms. Index 0 is Mutfak, the first in the direct list.
  const link::PrinterLook look = till.direct.lastLook(till.direct.printers()[0]);
  EXPECT_EQ(look.drawer, printer::DrawerState::open);
  EXPECT_EQ(look.status, printer::PrinterStatus::ready);
  EXPECT_EQ(till.kitchen.connections(), 1);
}

TEST(DrawerRoutes, NamesThatAreNoPrinterAndWatchesOutOfBoundsAreRefused) {
  DrawerRoutes till;
  const struct {
    std::string method, path, query, body;
    unsigned status;
    std::string error;
  } cases[] = {
      {"GET", "/drawer/status", "", "", 400, "Yazıcı seçilmedi"},
      {"GET", "/drawer/status", "printer=Yok", "", 404, "Bu adla bir yazıcı yok: Yok"},
      // A name that looks like a place is no printer: nothing is reached for it.
      {"GET", "/drawer/status", "printer=192.168.1.50:9100", "", 404,
       "Bu adla bir yazıcı yok: 192.168.1.50:9100"},
      {"POST", "/drawer/watch", "", R"({"seconds":5})", 400, "Yazıcı seçilmedi"},
      {"POST", "/drawer/watch", "", R"({"printer":"Yok"})", 404, "Bu adla bir yazıcı yok: Yok"},
      {"POST", "/drawer/watch", "", R"({"printer":"Mutfak","seconds":0})", 400,
       "İzleme süresi 1 ile 3600 saniye arasında olmalı"},
      {"POST", "/drawer/watch", "", R"({"printer":"Mutfak","seconds":3601})", 400,
       "İzleme süresi 1 ile 3600 saniye arasında olmalı"},
      {"POST", "/drawer/watch", "", R"({"printer":"Mutfak","alert_after":-1})", 400,
       "“alert_after” 1 ile 86400 saniye arasında olmalı"},
      {"POST", "/drawer/watch", "", R"({"printer":"Mutfak","seconds":"5"})", 400, "Geçersiz istek"},
      {"GET", "/drawer/watch", "", "", 405, "POST gerekli"},
  };
  // Each refusal must carry its status and its message as JSON, and must start no stream. The
  // bounds are tried just outside, 0 and 3601 for the seconds, and a number sent as text is
  // refused, not converted.
  for (const auto& c : cases) {
    const http::Reply reply = till.call(c.method, c.path, c.query, c.body);
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.query << c.body;
    const auto json = parseJson(reply.body);
    ASSERT_TRUE(json) << reply.body;
    EXPECT_EQ(json->at("error").as_string(), c.error) << c.path << " " << c.query << c.body;
    EXPECT_EQ(reply.stream, nullptr);
  }
  // Names and bounds are checked before any printer is reached, so a bad request costs the kitchen
  // printer no connection.
  EXPECT_EQ(till.kitchen.connections(), 0) << "nothing asked for a refused request";
}

TEST(DrawerRoutes, AWatchStreamsTheDrawerAsItsPrinterTellsIt) {
  DrawerRoutes till;
  // The drawer starts closed and is opened between two reads of the stream. With an alert after 1
  // second and a span of 2, the reads give closed, open at 0 seconds, left open at 1 second, and
  // then the end.
  till.kitchen.state.answers = {{1, kPinLow}, {2, 0x12}, {4, 0x12}};
  http::Reply watch =
      till.call("POST", "/drawer/watch", "", R"({"printer":"Mutfak","seconds":2,"alert_after":1})");
  ASSERT_EQ(watch.status, 200u) << watch.body;
  ASSERT_NE(watch.stream, nullptr);
  auto& stream = *watch.stream;
  EXPECT_EQ(stream.next(), "data: {\"drawer\":\"closed\"}\n\n");
  // The stream asks the printer only while it is being read, so this change is met by the next
  // read and the order of events is fixed.
  till.kitchen.state.answers[1] = kPinHigh;
  EXPECT_EQ(stream.next(), "data: {\"drawer\":\"open\",\"open_seconds\":0}\n\n");
  EXPECT_EQ(stream.next(), "data: {\"drawer\":\"open\",\"left_open\":true,\"open_seconds\":1}\n\n");
  EXPECT_EQ(stream.next(), std::nullopt) << "its two seconds are up";
  // The stream may last five seconds beyond the two asked for, so its limit does not cut off a
  // watch that is still running.
  EXPECT_EQ(stream.longest(), std::chrono::seconds(7));
}

}  // namespace
}  // namespace dravok::print::drawer
