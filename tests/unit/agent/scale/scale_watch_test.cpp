// The live watch on a fake clock and a fake serial port: time moves by one port poll per read,
// so what the events say and when is exact.

#include "agent/scale/scale_watch.h"

#include <gtest/gtest.h>

#include "agent/scale/scale_routes.h"
#include "agent/scale/scale_station.h"
#include "tests/unit/agent/serial/fake_serial.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::scale {
namespace {

using serial::FakeSerialPorts;

using std::chrono::milliseconds;
using std::chrono::seconds;
using namespace std::chrono_literals;

const std::string kNoData =
    "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin.";

// The data line of a reading; `raw` as the reading shows the bytes.
std::string event(bool stable, const std::string& kg, const std::string& raw) {
  std::string text = "data: {\"ok\":true,\"weight\":" + kg +
                     ",\"stable\":" + (stable ? "true" : "false") + ",\"raw\":";
  writeJson(text, raw);
  return text + "}\n\n";
}
std::string failed(const std::string& raw, const std::string& error) {
  std::string text = "data: {\"ok\":false,\"weight\":0,\"stable\":false,\"raw\":";
  writeJson(text, raw);
  text += ",\"error\":";
  writeJson(text, error);
  return text + "}\n\n";
}
const std::string kKeepAlive = ": keep-alive\n\n";

// A till whose scale says what `says` gives for the time since the watch began; every read of
// the port is a poll of a millisecond.
struct Till {
  testing::FakeClock clock;
  FakeSerialPorts port;
  ScaleStation station{port, clock};
  Clock::TimePoint began = clock.now();
  std::function<std::string(milliseconds)> says;

  Till() {
    port.onRead = [this] { clock.advance(1ms); };
  }
  milliseconds since() { return std::chrono::duration_cast<milliseconds>(clock.now() - began); }
  // A scale that answers each prompt 5 ms later (as a scale takes a moment to answer), unless
  // it has gone away.
  void answersPrompts() {
    port.onWrite = [this](const std::string&) {
      if (!port.fault || !port.fault()) answer = {clock.now() + 5ms, says(since())};
    };
    port.stream = [this] {
      if (!answer || clock.now() < answer->first) return std::string();
      std::string text = std::move(answer->second);
      answer.reset();
      return text;
    };
  }
  std::optional<std::pair<Clock::TimePoint, std::string>> answer;
  // A scale that sends a line every `every` by itself.
  void streams(milliseconds every) {
    port.stream = [this, every, next = milliseconds(0)]() mutable {
      if (since() < next) return std::string();
      next += every;
      return says(since());
    };
  }
  std::shared_ptr<ScaleWatch> watch(const std::string& type, seconds span, std::string p = "COM3") {
    ScaleConfig settings;
    settings.port = std::move(p);
    settings.type = type;
    auto made = station.watch(settings, span);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<ScaleWatch>>(made));
    began = clock.now();
    return std::get<std::shared_ptr<ScaleWatch>>(made);
  }
};

struct Heard {
  std::string text;
  milliseconds at;
};

// Every event until the watch ends, with the time it was given; the end's time last.
std::vector<Heard> listen(Till& till, ScaleWatch& watch) {
  std::vector<Heard> heard;
  while (auto e = watch.next()) {
    heard.push_back({eventText(*e), till.since()});
    if (heard.size() > 200) break;
  }
  heard.push_back({"end", till.since()});
  return heard;
}

std::vector<std::string> texts(const std::vector<Heard>& heard) {
  std::vector<std::string> out;
  for (const auto& h : heard) out.push_back(h.text);
  return out;
}

TEST(ScaleWatch, APromptedScaleSettlingShowsEachChangeThenKeepsAliveUntilTheTime) {
  Till till;
  till.says = [](milliseconds t) {
    if (t < 200ms) return std::string("US,GS,+0000.500kg\r\n");
    if (t < 400ms) return std::string("US,GS,+0000.812kg\r\n");
    return std::string("ST,GS,+0001.000kg\r\n");
  };
  till.answersPrompts();
  auto watch = till.watch("w", 12s);
  const auto heard = listen(till, *watch);
  EXPECT_EQ(texts(heard), (std::vector<std::string>{
                              event(false, "0.5", "US,GS,+0000.500kg<d><a>"),
                              event(false, "0.812", "US,GS,+0000.812kg<d><a>"),
                              event(true, "1", "ST,GS,+0001.000kg<d><a>"),
                              kKeepAlive,
                              kKeepAlive,
                              "end",
                          }));
  // The first reading at once (one exchange: the prompt, the scale's 5 ms, its reply ending in
  // LF); a change by the end of the exchange after the one under way when it happened.
  EXPECT_LE(heard[0].at, 7ms);
  EXPECT_LE(heard[1].at - 200ms, 14ms);
  EXPECT_LE(heard[2].at - 400ms, 14ms);
  // Quiet for five seconds after the last event, then the comment.
  EXPECT_GE(heard[3].at - heard[2].at, 5s);
  EXPECT_LT(heard[3].at - heard[2].at, 5s + 50ms);
  EXPECT_GE(heard[5].at, 12s);
  EXPECT_LT(heard[5].at, 12s + 50ms);
  // Asked again as soon as each reply was whole: about one prompt per exchange, the port
  // opened once and closed at the end.
  EXPECT_GT(till.port.writes.size(), 200u);
  EXPECT_EQ(std::count(till.port.calls.begin(), till.port.calls.end(), "open"), 1);
  EXPECT_EQ(till.port.openNow, 0);
}

TEST(ScaleWatch, AStreamingScaleIsReadLineByLineAndACutFirstLineIsDropped) {
  Till till;
  // The port opens in the middle of a line: its tail comes first.
  till.port.queue("00.999kg\r\n");
  till.says = [](milliseconds t) {
    return std::string(t < 300ms ? "US,GS,+0000.300kg\r\n" : "ST,GS,+0001.250kg\r\n");
  };
  till.streams(100ms);
  auto watch = till.watch("surekli", 6s);
  const auto heard = listen(till, *watch);
  EXPECT_EQ(texts(heard), (std::vector<std::string>{
                              event(false, "0.3", "US,GS,+0000.300kg<d><a>"),
                              event(true, "1.25", "ST,GS,+0001.250kg<d><a>"),
                              kKeepAlive,
                              "end",
                          }));
  EXPECT_LT(heard[1].at - 300ms, 110ms) << "the next line after the change";
  EXPECT_TRUE(till.port.writes.empty()) << "a streaming scale is sent nothing";
  EXPECT_EQ(till.port.openNow, 0);
}

TEST(ScaleWatch, FailuresAreEventsAndTheWatchGoesOnUntilTheScaleIsBack) {
  Till till;
  till.says = [](milliseconds t) {
    if (t >= 300ms && t < 600ms) return std::string("???\r\n");
    return std::string("ST,GS,+0002.000kg\r\n");
  };
  till.answersPrompts();
  // Unplugged from 1 s to 2 s: every read and open fails, and what was on its way is lost.
  till.port.fault = [&till]() -> std::optional<Error> {
    const auto t = till.since();
    if (t < 1s || t >= 2s) return std::nullopt;
    till.port.replies.clear();
    till.answer.reset();
    return Error{"Aygıt bağlı değil.", 1167};
  };
  auto watch = till.watch("w", 3s);
  const auto heard = listen(till, *watch);
  EXPECT_EQ(texts(heard),
            (std::vector<std::string>{
                event(true, "2", "ST,GS,+0002.000kg<d><a>"),
                failed(std::string(3, '?') + "<d><a>", "Teraziden gelen veri okunamadı: ???"),
                event(true, "2", "ST,GS,+0002.000kg<d><a>"),
                failed("", kNoData),
                failed("", "COM3 açılamadı: Aygıt bağlı değil."),
                event(true, "2", "ST,GS,+0002.000kg<d><a>"),
                "end",
            }));
  EXPECT_LT(heard[5].at - 2s, 300ms) << "back within a retry pause";
  // While unplugged the port is tried again at the pace of the pause, not in a tight loop.
  const auto opens = std::count(till.port.calls.begin(), till.port.calls.end(), "open");
  EXPECT_GE(opens, 3);
  EXPECT_LE(opens, 1 + 1000 / kRetryPause.count() + 2);
  EXPECT_EQ(till.port.openNow, 0);
}

TEST(ScaleWatch, APromptThatCannotGoOutOpensThePortAgainSoTheScaleComesBack) {
  Till till;
  till.says = [](milliseconds) { return std::string("ST,GS,+0002.000kg\r\n"); };
  till.answersPrompts();
  // The adapter is pulled just before the first prompt after 1 s and put back at 2 s. The
  // handle open when it went refuses every prompt from then on, even once it is back, and
  // gives nothing to read; only a fresh open reaches the scale, and none does while it is out.
  bool pulled = false, handleDead = false;
  till.port.onOpen = [&] { handleDead = false; };
  till.port.writeFault = [&]() -> std::optional<Error> {
    if (!pulled && till.since() >= 1s) pulled = handleDead = true;
    if (handleDead) return Error{"Not ready.", 21};
    return std::nullopt;
  };
  till.port.fault = [&]() -> std::optional<Error> {
    if (pulled && till.since() < 2s) return Error{"Aygıt bağlı değil.", 1167};
    return std::nullopt;
  };
  auto watch = till.watch("w", 3s);
  const auto heard = listen(till, *watch);
  EXPECT_EQ(texts(heard), (std::vector<std::string>{
                              event(true, "2", "ST,GS,+0002.000kg<d><a>"),
                              failed("", "Teraziye komut gönderilemedi: Not ready."),
                              failed("", "COM3 açılamadı: Aygıt bağlı değil."),
                              event(true, "2", "ST,GS,+0002.000kg<d><a>"),
                              "end",
                          }));
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_LT(heard[3].at - 2s, kRetryPause + 50ms) << "back within a retry pause";
  EXPECT_EQ(till.port.openNow, 0);
}

TEST(ScaleWatch, ASilentScaleSaysSoOnceThenOnlyKeepsAlive) {
  Till till;
  auto watch = till.watch("w", 12s);
  const auto heard = listen(till, *watch);
  EXPECT_EQ(texts(heard),
            (std::vector<std::string>{failed("", kNoData), kKeepAlive, kKeepAlive, "end"}));
  // Each prompt waits out the read window (450 ms) before the next.
  EXPECT_GE(till.port.writes.size(), 12000u / 500);
  EXPECT_LE(till.port.writes.size(), 12000u / 450 + 1);
}

TEST(ScaleWatch, AStopClosesThePortWithinAPollWhetherAReadIsUnderWayOrNot) {
  {
    SCOPED_TRACE("during a read");
    Till till;
    till.says = [](milliseconds) { return std::string("ST,GS,+0001.000kg\r\n"); };
    till.answersPrompts();
    auto watch = till.watch("w", 60s);
    ASSERT_TRUE(watch->next());
    int reads = 0;
    Clock::TimePoint stoppedAt{}, closedAt{};
    till.port.onRead = [&] {
      till.clock.advance(1ms);
      if (++reads == 3) {
        watch->stop();
        stoppedAt = till.clock.now();
      }
    };
    till.port.onClose = [&] { closedAt = till.clock.now(); };
    EXPECT_FALSE(watch->next());
    EXPECT_EQ(till.port.openNow, 0);
    EXPECT_LE(closedAt - stoppedAt, 1ms);
    EXPECT_FALSE(watch->next());
  }
  {
    SCOPED_TRACE("between two events");
    Till till;
    auto watch = till.watch("w", 60s);
    ASSERT_TRUE(watch->next());
    watch->stop();
    EXPECT_EQ(till.port.openNow, 0) << "closed by the stop itself";
    EXPECT_FALSE(watch->next());
  }
  {
    SCOPED_TRACE("the watch let go");
    Till till;
    auto watch = till.watch("w", 60s);
    watch.reset();
    EXPECT_EQ(till.port.openNow, 0);
  }
}

TEST(ScaleStation, AReadOfTheWatchedPortIsItsLatestReadingAndOtherPortsAreRefused) {
  Till till;
  till.says = [](milliseconds) { return std::string("ST,GS,+0001.500kg\r\n"); };
  till.answersPrompts();
  auto watch = till.watch("w", 60s);
  ASSERT_TRUE(watch->next());
  const auto opens = till.port.calls.size();

  ScaleConfig same;
  same.port = "com3";
  const auto latest = till.station.read(same);
  ASSERT_TRUE(std::holds_alternative<ScaleResult>(latest));
  EXPECT_TRUE(std::get<ScaleResult>(latest).ok);
  EXPECT_EQ(std::get<ScaleResult>(latest).weight, 1.5);
  EXPECT_EQ(till.port.calls.size(), opens) << "the port was not touched";

  const std::string watching =
      "COM3 portunda canlı tartım izleniyor; izleme bitince yeniden deneyin.";
  ScaleConfig other;
  other.port = "COM4";
  const auto refused = till.station.read(other);
  ASSERT_TRUE(std::holds_alternative<ScaleRefusal>(refused));
  EXPECT_EQ(std::get<ScaleRefusal>(refused).status, 409u);
  EXPECT_EQ(std::get<ScaleRefusal>(refused).message, watching);
  for (const char* port : {"COM3", "COM4"}) {
    ScaleConfig second;
    second.port = port;
    const auto again = till.station.watch(second, 10s);
    ASSERT_TRUE(std::holds_alternative<ScaleRefusal>(again)) << port;
    EXPECT_EQ(std::get<ScaleRefusal>(again).status, 409u);
    EXPECT_EQ(std::get<ScaleRefusal>(again).message, watching);
  }

  // Once the watch has ended the port is read as before.
  watch->stop();
  const auto own = till.station.read(other);
  ASSERT_TRUE(std::holds_alternative<ScaleResult>(own));
  EXPECT_EQ(till.port.path, "\\\\.\\COM4");
}

TEST(ScaleStation, AWatchWhosePortCannotOpenIsRefusedAndLeavesTheScaleFree) {
  Till till;
  till.port.failures.fail("open", 1, Error{"Erişim engellendi.", serial::kErrorAccessDenied});
  ScaleConfig settings;
  settings.port = "COM3";
  const auto made = till.station.watch(settings, 10s);
  ASSERT_TRUE(std::holds_alternative<ScaleRefusal>(made));
  EXPECT_EQ(std::get<ScaleRefusal>(made).status, 500u);
  EXPECT_EQ(std::get<ScaleRefusal>(made).message,
            "COM3 açılamadı: port başka bir program tarafından kullanılıyor");
  EXPECT_TRUE(
      std::holds_alternative<std::shared_ptr<ScaleWatch>>(till.station.watch(settings, 10s)));
}

// ---- The route ----

struct Answer {
  unsigned status;
  std::string contentType, body;
  std::shared_ptr<http::ReplyStream> stream;
};

Answer post(ScaleStation& station, std::string body, std::string method = "POST") {
  http::Router router;
  addScaleRoutes(router, station);
  http::Request rq;
  rq.method = std::move(method);
  rq.path = rq.target = "/scale/watch";
  rq.body = std::make_shared<http::StringBody>(std::move(body));
  http::Reply rp;
  router.serve(rq, rp);
  return {rp.status, rp.header("Content-Type"), rp.body, rp.stream};
}

TEST(ScaleWatchRoute, RefusalsAreTheJsonRepliesOfAReadAndNoPortIsOpened) {
  const std::string noPort = "{\"error\":\"Terazi portu seçilmedi\",\"ok\":false}\n";
  const std::string badSpan =
      "{\"error\":\"İzleme süresi 1 ile 120 saniye arasında olmalı\",\"ok\":false}\n";
  const struct {
    std::string method, body;
    unsigned status;
    std::string reply;
  } cases[] = {
      {"GET", "{\"port\":\"COM3\"}", 405, "{\"error\":\"POST gerekli\",\"ok\":false}\n"},
      {"POST", "", 400, noPort},
      {"POST", "{\"seconds\":10}", 400, noPort},
      {"POST", "{\"port\":\"COM3\",\"baud\":\"9600\"}", 400, noPort},
      {"POST", "{\"port\":\"COM3\",\"seconds\":0}", 400, badSpan},
      {"POST", "{\"port\":\"COM3\",\"seconds\":121}", 400, badSpan},
      {"POST", "{\"port\":\"COM3\",\"seconds\":-5}", 400, badSpan},
      {"POST", "{\"port\":\"COM3\",\"seconds\":-9223372036854775808}", 400, badSpan},
      {"POST", "{\"port\":\"COM3\",\"seconds\":9223372036854775807}", 400, badSpan},
      {"POST", "{\"port\":\"COM3\",\"seconds\":\"30\"}", 400, badSpan},
      {"POST", "{\"port\":\"COM3\",\"seconds\":2.5}", 400, badSpan},
      {"POST", "{\"port\":\"LPT1\",\"seconds\":5}", 500, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Till till;
    const Answer a = post(till.station, c.body, c.method);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.contentType, "application/json; charset=utf-8");
    if (!c.reply.empty()) {
      EXPECT_EQ(a.body, c.reply);
    }
    EXPECT_FALSE(a.stream);
    EXPECT_EQ(till.port.openNow, 0);
  }
}

TEST(ScaleWatchRoute, AWatchIsAnEventStreamHeldOpenForItsSecondsAndAMargin) {
  const struct {
    std::string body;
    milliseconds longest;
  } cases[] = {
      {"{\"port\":\"COM3\",\"type\":\"w\"}", 35s},
      {"{\"port\":\"COM3\",\"type\":\"w\",\"seconds\":1}", 6s},
      {"{\"port\":\"COM3\",\"type\":\"w\",\"seconds\":120}", 125s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Till till;
    till.says = [](milliseconds) { return std::string("ST,GS,+0000.250kg\r\n"); };
    till.answersPrompts();
    const Answer a = post(till.station, c.body);
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.contentType, "text/event-stream; charset=utf-8");
    ASSERT_TRUE(a.stream);
    EXPECT_EQ(a.stream->longest(), c.longest);
    EXPECT_EQ(a.stream->next(), event(true, "0.25", "ST,GS,+0000.250kg<d><a>"));
    a.stream->stop();
    EXPECT_EQ(till.port.openNow, 0);
  }
}

}  // namespace
}  // namespace dravok::scale

namespace dravok::scale {
namespace {

// An update's switch waits while a watch holds the scale, and goes on once it has ended.
TEST(ScaleWatch, TheStationSaysWhileAWatchHoldsItsPort) {
  Till till;
  till.says = [](milliseconds) { return std::string("ST,GS,+0001.000kg\r\n"); };
  till.answersPrompts();
  EXPECT_FALSE(till.station.watching());
  auto watch = till.watch("w", 2s);
  EXPECT_TRUE(till.station.watching());
  (void)listen(till, *watch);
  watch.reset();
  EXPECT_FALSE(till.station.watching());
}

}  // namespace
}  // namespace dravok::scale
