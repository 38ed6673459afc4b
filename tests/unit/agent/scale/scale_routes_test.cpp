/*
 * Runs the scale's HTTP routes in process and compares the replies byte for byte, so key order,
 * escapes and the final newline all count. A test scripts a fake serial port with queued bytes, a
 * write hook, failures or a port map, then has a router serve one request through a station on
 * that fake. Afterwards the fake shows which port calls were made and which path was opened, which
 * is how a refusal is proved to have come before the port was touched.
 */
#include "agent/scale/scale_routes.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/unit/agent/serial/fake_serial.h"

namespace dravok::scale {
namespace {

using serial::FakeSerialPorts;

struct Exchange {
  unsigned status;
  std::string body;
};

// The router and station last for one call, so only the fake carries state between requests. The
// content type checked here is that of the JSON replies; a watch that starts answers with an event
// stream and would fail this check, so only refused watches can go through here.
Exchange call(FakeSerialPorts& fake, const std::string& path, std::string body,
              const std::string& method = "POST", PrinterAtPort printerAt = {}) {
  http::Router router;
  ScaleStation station(fake, systemClock(), std::move(printerAt));
  addScaleRoutes(router, station);
  http::Request rq;
  rq.method = method;
  rq.path = rq.target = path;
  rq.body = std::make_shared<http::StringBody>(std::move(body));
  http::Reply rp;
  router.serve(rq, rp);
  EXPECT_EQ(rp.header("Content-Type"), "application/json; charset=utf-8");
  return {rp.status, rp.body};
}

const std::string kNoPort = "{\"error\":\"Terazi portu seçilmedi\",\"ok\":false}\n";

TEST(ScaleReadRoute, BodiesWithoutAUsablePortAre400) {
  // 70000 characters go past the 65536 limit asserted further down, so this body is refused even
  // though its JSON is well formed and names a port.
  const std::string longCommand(70000, 'x');
  // One field of the wrong type spoils the whole body: a quoted baud or a fractional timeout gets
  // the same reply as a missing port, although COM3 is there.
  const std::string bodies[] = {
      "",
      "{",
      "not json",
      "{}",
      "{\"port\":\"\"}",
      "{\"port\":null}",
      "{\"port\":\"COM3\",\"baud\":\"9600\"}",
      "{\"port\":\"COM3\",\"timeout\":450.5}",
      "{\"port\":\"COM3\",\"command\":\"" + longCommand + "\"}",
      "[\"COM3\"]",
  };
  for (const auto& body : bodies) {
    FakeSerialPorts fake;
    const Exchange r = call(fake, "/scale/read", body);
    EXPECT_EQ(r.status, 400u) << body.substr(0, 40);
    EXPECT_EQ(r.body, kNoPort) << body.substr(0, 40);
    EXPECT_TRUE(fake.calls.empty());
  }
}

// A receipt printer's port is never the scale's: the printer would get the scale's prompt, and
// a watch would hold its port for minutes.
TEST(ScaleReadRoute, AReceiptPrintersPortIsRefusedAndNeverOpened) {
  const PrinterAtPort printerAt = [](const std::string& port) -> std::optional<std::string> {
    if (port == "COM4" || port == "com4") return "Kasa";
    return std::nullopt;
  };
  // The reply says COM4 even when the request said com4, so the message does not echo the caller's
  // spelling.
  const std::string refused =
      "{\"error\":\"COM4 portuna “Kasa” fiş yazıcısı bağlı; terazi başka bir porttan "
      "okunmalı.\",\"ok\":false}\n";
  const struct {
    const char* path;
    const char* body;
  } cases[] = {
      {"/scale/read", R"({"port":"COM4","type":"w"})"},
      {"/scale/read", R"({"port":"com4","type":"surekli","timeout":3000})"},
      {"/scale/watch", R"({"port":"COM4","type":"w","seconds":5})"},
      {"/scale/watch", R"({"port":"com4","type":"p"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    FakeSerialPorts fake;
    const Exchange r = call(fake, c.path, c.body, "POST", printerAt);
    EXPECT_EQ(r.status, 409u);
    EXPECT_EQ(r.body, refused);
    EXPECT_TRUE(fake.calls.empty()) << "the printer's port was touched";
  }
  // Another port reads as before.
  FakeSerialPorts fake;
  // The line is queued only when something is written, so a 200 also shows that type w sent its
  // prompt first.
  fake.onWrite = [&](const std::string&) { fake.queue("ST,GS,+0001.234kg\r\n"); };
  const Exchange r = call(fake, "/scale/read", R"({"port":"COM7","type":"w"})", "POST", printerAt);
  EXPECT_EQ(r.status, 200u) << r.body;
  EXPECT_EQ(fake.path, "\\\\.\\COM7");
}

TEST(ScaleReadRoute, TheServerReadsItsBodyUpToTheHandlersLimit) {
  FakeSerialPorts fake;
  http::Router router;
  ScaleStation station(fake);
  addScaleRoutes(router, station);
  http::Request rq;
  rq.method = "POST";
  rq.path = rq.target = "/scale/read";
  // The request has no body yet: the limit follows from the route alone, so it is known before
  // anything is read.
  EXPECT_EQ(router.bodyLimit(rq), 65536u);
  rq.path = "/scale/ports";
  EXPECT_EQ(router.bodyLimit(rq), 0u);
}

TEST(ScaleReadRoute, AWeightIs200WithoutError) {
  FakeSerialPorts fake;
  fake.onWrite = [&fake](const std::string&) { fake.queue("US,GS,-0002.500kg\r\n"); };
  // Keys match without regard to case; bytes after the object are not read.
  const Exchange r =
      call(fake, "/scale/read",
           "{\"PORT\":\"COM7\",\"Type\":\"w\",\"timeout\":150,\"extra\":1} trailing", "GET");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body,
            "{\"ok\":true,\"weight\":-2.5,\"stable\":false,\"raw\":\"US,GS,-0002."
            "500kg\\u003cd\\u003e\\u003ca\\u003e\"}\n");
  EXPECT_EQ(fake.path, "\\\\.\\COM7");
}

TEST(ScaleReadRoute, FailuresAre500WithAllFiveFields) {
  FakeSerialPorts fake;
  // Code 5 is the Windows access denied error. The reply words it as the port being in use by
  // another program and drops the system's own text.
  fake.failures.failFrom("open", 1, Error{"Access denied.", 5});
  Exchange r = call(fake, "/scale/read", "{\"port\":\"COM3\"}");
  EXPECT_EQ(r.status, 500u);
  EXPECT_EQ(r.body,
            "{\"ok\":false,\"weight\":0,\"stable\":false,\"raw\":\"\",\"error\":\"COM3 "
            "açılamadı: port başka bir program tarafından kullanılıyor\"}\n");

  FakeSerialPorts overloaded;
  overloaded.queue("OL\r\n");
  r = call(overloaded, "/scale/read", "{\"port\":\"COM3\",\"timeout\":150}");
  EXPECT_EQ(r.status, 500u);
  // An overload is a failure with weight 0, yet raw still carries what the scale sent.
  EXPECT_EQ(
      r.body,
      "{\"ok\":false,\"weight\":0,\"stable\":false,\"raw\":\"OL\\u003cd\\u003e\\u003ca\\u003e\","
      "\"error\":\"Terazi aşırı yük gösteriyor.\"}\n");
}

TEST(ScalePortsRoute, ListsPortsSortedWithSortedKeys) {
  FakeSerialPorts fake;
  // Queued in the opposite order to the reply. Comparing the names as plain text would put COM10
  // before COM2.
  fake.values = {{0, u"\\Device\\Serial9", u"COM10"}, {0, u"\\Device\\Serial1", u"COM2"}};
  const Exchange r = call(fake, "/scale/ports", "", "GET");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body,
            "{\"ok\":true,\"ports\":[{\"device\":\"\\\\Device\\\\Serial1\",\"name\":\"COM2\"},"
            "{\"device\":\"\\\\Device\\\\Serial9\",\"name\":\"COM10\"}]}\n");

  FakeSerialPorts none;
  // Having no port map at all is an empty list with ok true, not an error.
  none.hasMap = false;
  EXPECT_EQ(call(none, "/scale/ports", "").body, "{\"ok\":true,\"ports\":[]}\n");
}

}  // namespace
}  // namespace dravok::scale
