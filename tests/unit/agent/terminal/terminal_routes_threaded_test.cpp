// The three terminal endpoints against a recording supervisor: what reaches the bridge, what the
// caller gets back, and when the bridge is stopped instead.

#include "agent/terminal/terminal_routes.h"

#include <gtest/gtest.h>

#include <atomic>

#include "agent/core/core_routes.h"
#include "agent/terminal/bridge_files.h"
#include "common/json/json_codec.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::terminal {
namespace {

namespace bj = boost::json;
using testing::ScratchDir;

class FakeBridge final : public TerminalBridge {
 public:
  CallResult call(const bj::object& request, std::chrono::milliseconds timeout,
                  TimePoint replyBy) override {
    calls.push_back("call " + encodeJson(request) + " " + std::to_string(timeout.count() / 1000) +
                    "s");
    replyTimes.push_back(replyBy);
    return answer;
  }
  void stop() override { calls.emplace_back("stop"); }
  void close() override { calls.emplace_back("close"); }

  CallResult answer = bj::object{{"status", "paid"}, {"message", "Tamam"}};
  std::vector<std::string> calls;
  std::vector<TimePoint> replyTimes;
};

class FailingBody final : public http::BodySource {
 public:
  http::BodyRead read(std::size_t) override { return {"", true}; }
};

const std::string kPaid = R"({"message":"Tamam","ok":true,"status":"paid"})"
                          "\n";
const std::string kNotInstalled =
    "{\"error\":\"Bu yazarkasa POS için üretici entegrasyon kitaplığı (GMP3 köprüsü) kurulu "
    "değil. Kart tutarını cihaza elle girip “Cihazda ödendi, elle onayla” ile kaydedin.\","
    "\"ok\":false}\n";
const std::string kReleased =
    "{\"message\":\"Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest. Sonraki "
    "işlemde yeniden bağlanılır.\",\"ok\":true,\"status\":\"paid\"}\n";

class TerminalRoutes : public ::testing::Test {
 public:
  TerminalRoutes() {
    ScratchDir::write(dir / std::string(kBridgeExeName), "MZ");
    TerminalContext context;
    context.bridge = &bridge;
    context.appDir = dir.str();
    context.clock = &clock;
    clock.onSleep = [this](int) {
      bridge.calls.push_back("sleep " + std::to_string(clock.sleeps.back().count()) + "ms");
    };
    context.log = [this](std::string_view line) { logs.emplace_back(line); };
    addTerminalRoutes(router, std::move(context));
  }

  http::Reply call(std::string method, std::string path, std::string body,
                   std::shared_ptr<http::BodySource> source = nullptr) {
    http::Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.target = r.path;
    r.body = source ? source : std::make_shared<http::StringBody>(std::move(body));
    http::Reply reply;
    router.serve(r, reply);
    return reply;
  }

  ScratchDir dir;
  FakeBridge bridge;
  testing::FakeClock clock;
  http::Router router;
  std::vector<std::string> logs;
};

struct Case {
  const char* method;
  const char* path;
  std::string body;
  unsigned status;
  std::string reply;
  std::vector<std::string> calls;  // what the supervisor saw, in order
};

void runCases(TerminalRoutes& t, const std::vector<Case>& cases,
              const std::function<http::Reply(const Case&)>& send) {
  for (const Case& c : cases) {
    t.bridge.calls.clear();
    const http::Reply r = send(c);
    const std::string what = std::string(c.method) + " " + c.path + " " + c.body.substr(0, 60);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.body, c.reply) << what;
    EXPECT_EQ(t.bridge.calls, c.calls) << what;
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8") << what;
  }
}

TEST_F(TerminalRoutes, RequestsReachTheBridgeStampedWithTheirAction) {
  const std::string big = "{\"pad\":\"" + std::string(kTerminalBodyLimit, 'x') + "\"}";
  const std::vector<Case> cases = {
      {"POST", "/terminal", "{}", 200, kPaid, {R"(call {"action":"sale"} 175s)"}},
      {"POST", "/terminal/test", "{}", 200, kPaid, {R"(call {"action":"test"} 175s)"}},
      {"POST",
       "/terminal",
       R"({"action":"release"})",
       200,
       kPaid,
       {R"(call {"action":"sale"} 175s)"}},
      {"POST", "/terminal/test", "", 200, kPaid, {R"(call {"action":"test"} 175s)"}},
      {"POST", "/terminal/test", "not json", 200, kPaid, {R"(call {"action":"test"} 175s)"}},
      {"POST", "/terminal/test", "[1,2]", 200, kPaid, {R"(call {"action":"test"} 175s)"}},
      {"POST", "/terminal/test", "null", 200, kPaid, {R"(call {"action":"test"} 175s)"}},
      {"POST",
       "/terminal/test",
       R"({"a":1} {"b":2})",
       200,
       kPaid,
       {R"(call {"action":"test"} 175s)"}},
      {"POST", "/terminal/test", big, 200, kPaid, {R"(call {"action":"test"} 175s)"}},
      {"POST",
       "/terminal",
       R"({"method":"card","amount":12.50,"lines":[{"name":"Çay <2>","qty":1,"price":3.10}],"n":1e2,"conn":"ethernet","port":41200})",
       200,
       kPaid,
       {R"(call {"action":"sale","amount":12.5,"conn":"ethernet","lines":[{"name":"Çay \u003c2\u003e","price":3.1,"qty":1}],"method":"card","n":100,"port":41200} 175s)"}},
      {"POST",
       "/terminal",
       "{\"name\":\"a\xff\"}",
       200,
       kPaid,
       {"call {\"action\":\"sale\",\"name\":\"a\uFFFD\"} 175s"}},
      // A name cut inside an emoji by the browser keeps its sale line.
      {"POST",
       "/terminal",
       R"({"lines":[{"name":"Ekmek \ud83c","qty":1}]})",
       200,
       kPaid,
       {"call {\"action\":\"sale\",\"lines\":[{\"name\":\"Ekmek \uFFFD\",\"qty\":1}]} 175s"}},
      {"POST",
       "/terminal/cmd",
       R"({"cmd":"status","ip":"127.0.0.1"})",
       200,
       kPaid,
       {R"(call {"action":"status","cmd":"status","ip":"127.0.0.1"} 175s)"}},
      {"POST",
       "/terminal/cmd",
       R"({"cmd":"zreport","action":"sale"})",
       200,
       kPaid,
       {R"(call {"action":"zreport","cmd":"zreport"} 175s)"}},
      {"POST",
       "/terminal/cmd",
       R"({"cmd":"pair"})",
       200,
       kPaid,
       {"stop", "sleep 1500ms", R"(call {"action":"pair","cmd":"pair"} 175s)"}},
      {"POST", "/terminal/cmd", R"({"cmd":"release"})", 200, kReleased, {"stop"}},
  };
  runCases(*this, cases, [this](const Case& c) { return call(c.method, c.path, c.body); });
  EXPECT_TRUE(logs.empty());
}

TEST_F(TerminalRoutes, RefusedRequestsNeverReachTheBridge) {
  const std::string postRequired = R"({"error":"POST gerekli","ok":false})"
                                   "\n";
  const std::string unknown = R"({"error":"Bilinmeyen komut","ok":false})"
                              "\n";
  std::vector<Case> cases;
  for (const char* path : {"/terminal", "/terminal/test", "/terminal/cmd"}) {
    cases.push_back({"GET", path, R"({"cmd":"status"})", 405, postRequired, {}});
    cases.push_back({"OPTIONS", path, "", 405, postRequired, {}});
    cases.push_back({"post", path, R"({"cmd":"status"})", 405, postRequired, {}});
  }
  for (const char* body : {R"({"cmd":"raw"})", R"({"cmd":"Status"})", R"({"cmd":5})",
                           R"({"cmd":null})", R"({"cmd":["status"]})", R"({"cmd":"status "})",
                           R"({"Cmd":"status"})", R"({"action":"status"})", "{}", "bad"}) {
    cases.push_back({"POST", "/terminal/cmd", body, 400, unknown, {}});
  }
  runCases(*this, cases, [this](const Case& c) { return call(c.method, c.path, c.body); });

  const std::vector<Case> unreadable = {
      {"POST",
       "/terminal",
       "",
       400,
       R"({"error":"Geçersiz istek","ok":false})"
       "\n",
       {}},
      {"POST",
       "/terminal/cmd",
       "",
       400,
       R"({"error":"Geçersiz istek","ok":false})"
       "\n",
       {}},
  };
  runCases(*this, unreadable, [this](const Case& c) {
    return call(c.method, c.path, "", std::make_shared<FailingBody>());
  });
}

TEST_F(TerminalRoutes, BodiesNestedDeeperThanTheApiNeedsAre400) {
  // About 50 KB, 7,500 levels: enough to overflow a worker's stack if it were read.
  std::string deep =
      R"({"cmd":"status","x":)" + std::string(7500, '[') + std::string(7500, ']') + "}";
  const std::string tooDeep =
      R"({"error":"Geçersiz istek: JSON en çok 64 düzey iç içe olabilir","ok":false})"
      "\n";
  std::vector<Case> cases;
  for (const char* path : {"/terminal", "/terminal/test", "/terminal/cmd"}) {
    cases.push_back({"POST", path, deep, 400, tooDeep, {}});
  }
  // Sixty-three levels inside the request object still travel.
  const std::string deepest = std::string(63, '[') + std::string(63, ']');
  cases.push_back({"POST",
                   "/terminal/test",
                   R"({"x":)" + deepest + "}",
                   200,
                   kPaid,
                   {R"(call {"action":"test","x":)" + deepest + "} 175s"}});
  runCases(*this, cases, [this](const Case& c) { return call(c.method, c.path, c.body); });
}

TEST_F(TerminalRoutes, WithoutTheBridgeFileEveryValidRequestGets501) {
  std::filesystem::remove(dir / std::string(kBridgeExeName));
  const std::vector<Case> cases = {
      {"POST", "/terminal", "{}", 501, kNotInstalled, {}},
      {"POST", "/terminal/test", "{}", 501, kNotInstalled, {}},
      {"POST", "/terminal/cmd", R"({"cmd":"status"})", 501, kNotInstalled, {}},
      {"POST", "/terminal/cmd", R"({"cmd":"release"})", 501, kNotInstalled, {}},
      {"POST", "/terminal/cmd", R"({"cmd":"pair"})", 501, kNotInstalled, {}},
      {"POST",
       "/terminal/cmd",
       R"({"cmd":"raw"})",
       400,
       R"({"error":"Bilinmeyen komut","ok":false})"
       "\n",
       {}},
  };
  runCases(*this, cases, [this](const Case& c) { return call(c.method, c.path, c.body); });
}

TEST_F(TerminalRoutes, BridgeRepliesComeBackWithOkTrueAndFailuresAs500) {
  bridge.answer = bj::object{{"ok", false},
                             {"status", "error"},
                             {"message", "Kart okunamadı"},
                             {"connected", true},
                             {"code", 244.0}};
  auto r = call("POST", "/terminal", "{}");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body,
            R"({"code":244,"connected":true,"message":"Kart okunamadı","ok":true,"status":"error"})"
            "\n");
  EXPECT_TRUE(logs.empty());

  bridge.answer = CallError{CallError::Kind::failed,
                            "yazarkasa zamanında yanıt vermedi; bağlantı yeniden kurulacak"};
  r = call("POST", "/terminal/test", "{}");
  EXPECT_EQ(r.status, 500u);
  EXPECT_EQ(r.body,
            "{\"error\":\"POS cihazına ulaşılamadı: yazarkasa zamanında yanıt vermedi; bağlantı "
            "yeniden kurulacak\",\"ok\":false}\n");
  EXPECT_EQ(logs, std::vector<std::string>{"pos köprüsü hatası: yazarkasa zamanında yanıt "
                                           "vermedi; bağlantı yeniden kurulacak"});
}

TEST_F(TerminalRoutes, CallsRefusedBeforeTheBridgeAre503WithTheirOwnText) {
  for (const std::string_view text : {kBridgeClosing, kStartTooLate}) {
    bridge.answer = CallError{CallError::Kind::refused, std::string(text)};
    logs.clear();
    const auto r = call("POST", "/terminal", "{}");
    EXPECT_EQ(r.status, 503u);
    EXPECT_EQ(r.body, "{\"error\":" + encodeJson(std::string(text)) + ",\"ok\":false}\n");
    EXPECT_EQ(logs, std::vector<std::string>{"pos isteği başlatılmadı: " + std::string(text)});
  }
}

TEST_F(TerminalRoutes, TheRequestsReplyTimeAndBodyLimitReachTheSupervisor) {
  http::Request r;
  r.method = "POST";
  r.path = r.target = "/terminal/test";
  r.body = std::make_shared<http::StringBody>("{}");
  r.replyBy = std::chrono::steady_clock::now() + std::chrono::seconds(200);
  http::Reply reply;
  router.serve(r, reply);
  ASSERT_EQ(bridge.replyTimes.size(), 1u);
  EXPECT_EQ(bridge.replyTimes.front(), r.replyBy);
  for (const char* path : {"/terminal", "/terminal/test", "/terminal/cmd"}) {
    r.path = path;
    EXPECT_EQ(router.bodyLimit(r), kTerminalBodyLimit) << path;
  }
}

TEST(AgentRoutes, TerminalRoutesAreThereAndQuitStopsTheBridge) {
  // Wired as the agent's start-up wires them: the terminal area's routes and "/quit" stopping the
  // same bridge.
  FakeBridge bridge;
  ScratchDir dir;
  ScratchDir::write(dir / std::string(kBridgeExeName), "MZ");
  auto exited = std::make_shared<std::atomic<bool>>(false);
  http::Router router;
  core::addAgentRoutes(router, core::QuitActions{.stopBridge = [&bridge] { bridge.close(); },
                                                 .exitProcess = [exited] { *exited = true; }});
  addTerminalRoutes(router, bridge, dir.str());
  for (const char* path : {"/terminal", "/terminal/test", "/terminal/cmd"}) {
    http::Request r;
    r.method = "POST";
    r.path = r.target = path;
    r.body = std::make_shared<http::StringBody>(R"({"cmd":"status"})");
    http::Reply reply;
    router.serve(r, reply);
    EXPECT_EQ(reply.status, 200u) << path;
  }
  EXPECT_EQ(bridge.calls.size(), 3u);
  bridge.calls.clear();
  http::Request r;
  r.method = "POST";
  r.path = r.target = "/quit";
  http::Reply reply;
  router.serve(r, reply);
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(bridge.calls, std::vector<std::string>{"close"});
}

// The key travels from the header to the bridge for every action that moves money or changes
// the register; read-only actions ignore it; a bad key never reaches the bridge.
TEST_F(TerminalRoutes, IdempotencyKeysTravelFromTheHeaderOnly) {
  const std::string badKey =
      "{\"error\":\"Geçersiz Idempotency-Key: anahtar 1 ile 255 arasında görünür ASCII "
      "karakterden oluşmalı ve bir kez gönderilmeli.\",\"ok\":false}\n";
  struct KeyCase {
    const char* path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    unsigned status;
    std::vector<std::string> calls;
  };
  const std::string longest(255, 'k');
  const std::vector<KeyCase> cases = {
      {"/terminal",
       "{}",
       {{"Idempotency-Key", "sepet-41:1"}},
       200,
       {R"(call {"action":"sale","idempotency_key":"sepet-41:1"} 175s)"}},
      {"/terminal",
       "{}",
       {{"idempotency-KEY", longest}},
       200,
       {R"(call {"action":"sale","idempotency_key":")" + longest + R"("} 175s)"}},
      // A key in the body is no key.
      {"/terminal", R"({"idempotency_key":"govde"})", {}, 200, {R"(call {"action":"sale"} 175s)"}},
      {"/terminal",
       R"({"idempotency_key":"govde"})",
       {{"Idempotency-Key", "baslik"}},
       200,
       {R"(call {"action":"sale","idempotency_key":"baslik"} 175s)"}},
      {"/terminal/cmd",
       R"({"cmd":"zreport"})",
       {{"Idempotency-Key", "z-1"}},
       200,
       {R"(call {"action":"zreport","cmd":"zreport","idempotency_key":"z-1"} 175s)"}},
      {"/terminal/cmd",
       R"({"cmd":"cancel"})",
       {{"Idempotency-Key", "c-1"}},
       200,
       {R"(call {"action":"cancel","cmd":"cancel","idempotency_key":"c-1"} 175s)"}},
      // Read-only: the key, even a bad one, is ignored.
      {"/terminal/cmd",
       R"({"cmd":"status"})",
       {{"Idempotency-Key", "s 1"}},
       200,
       {R"(call {"action":"status","cmd":"status"} 175s)"}},
      {"/terminal/test",
       "{}",
       {{"Idempotency-Key", "t-1"}},
       200,
       {R"(call {"action":"test"} 175s)"}},
      // Bad keys.
      {"/terminal", "{}", {{"Idempotency-Key", ""}}, 400, {}},
      {"/terminal", "{}", {{"Idempotency-Key", longest + "k"}}, 400, {}},
      {"/terminal", "{}", {{"Idempotency-Key", "iki kelime"}}, 400, {}},
      {"/terminal", "{}", {{"Idempotency-Key", "sepet\x01"}}, 400, {}},
      {"/terminal", "{}", {{"Idempotency-Key", "s\xc3\xa7"}}, 400, {}},
      {"/terminal", "{}", {{"Idempotency-Key", "a"}, {"Idempotency-Key", "b"}}, 400, {}},
      {"/terminal/cmd", R"({"cmd":"cancel"})", {{"Idempotency-Key", "\x7f"}}, 400, {}},
  };
  for (const KeyCase& c : cases) {
    bridge.calls.clear();
    http::Request r;
    r.method = "POST";
    r.path = c.path;
    r.target = r.path;
    r.headers = c.headers;
    r.body = std::make_shared<http::StringBody>(c.body);
    http::Reply reply;
    router.serve(r, reply);
    const std::string what = std::string(c.path) + " " + c.body + " " +
                             (c.headers.empty() ? "" : c.headers.front().second.substr(0, 20));
    EXPECT_EQ(reply.status, c.status) << what;
    EXPECT_EQ(reply.body, c.status == 400 ? badKey : kPaid) << what;
    EXPECT_EQ(bridge.calls, c.calls) << what;
  }
}

TEST_F(TerminalRoutes, AKeyUsedForAnotherRequestIs422WithTheBridgesText) {
  bridge.answer = bj::object{{"status", "error"},
                             {"message", "Bu Idempotency-Key daha önce başka bir istekle"},
                             {"key_conflict", true},
                             {"connected", true}};
  const http::Reply r = call("POST", "/terminal", "{}");
  EXPECT_EQ(r.status, 422u);
  EXPECT_EQ(r.body,
            "{\"error\":\"Bu Idempotency-Key daha önce başka bir istekle\",\"ok\":false}\n");
}

}  // namespace
}  // namespace dravok::terminal
