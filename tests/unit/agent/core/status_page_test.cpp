#include <gtest/gtest.h>

#include "agent/core/core_routes.h"
#include "agent/print/print_routes.h"
#include "common/system/win_error.h"
#include "common/version.h"
#include "tests/unit/agent/print/fake_spooler.h"

namespace dravok::core {
namespace {

// The page as the agent serves it, over the printer list of a fake spooler.
http::Reply get(print::FakeSpooler& spooler, const std::string& path) {
  http::Router router;
  addStatusRoute(router, printerListing(spooler), config());
  http::Request r;
  r.method = "GET";
  r.path = path;
  r.target = path;
  http::Reply reply;
  router.serve(r, reply);
  return reply;
}

std::string between(const std::string& s, const std::string& from, const std::string& to) {
  const auto a = s.find(from);
  if (a == std::string::npos) return "<missing " + from + ">";
  const auto b = s.find(to, a + from.size());
  if (b == std::string::npos) return "<missing " + to + ">";
  return s.substr(a + from.size(), b - a - from.size());
}

TEST(StatusPage, ListsPrintersEscapingTheirNames) {
  print::FakeSpooler sp;
  sp.queues = {u"Kasa & Mutfak", u"<b>Bar</b> \"1\" 'x'", u"Ofis"};
  sp.defaultName = u"OFİS";  // İ does not fold to i: not the default
  auto r = get(sp, "/");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(between(r.body, "<h2>Yazıcılar</h2>", "</ul>"),
            "\n<ul>\n<li>Kasa &amp; Mutfak</li>\n<li>&lt;b&gt;Bar&lt;/b&gt; &#34;1&#34; "
            "&#39;x&#39;</li>\n"
            "<li>Ofis</li>\n");

  sp.defaultName = u"ofis";
  r = get(sp, "/");
  EXPECT_NE(r.body.find("<li>Ofis (varsayılan)</li>"), std::string::npos);
}

TEST(StatusPage, PartsInOrder) {
  print::FakeSpooler sp;
  const std::string page = get(sp, "/").body;
  const std::string heading =
      "<h1>Talvoren Nimbrel <small>" + std::string(kVersion) + "</small></h1>";
  const char* parts[] = {
      "<!DOCTYPE html>",
      "<html lang=\"tr\">",
      "<meta charset=\"utf-8\">",
      "<title>Talvoren Nimbrel</title>",
      "<style>",
      heading.c_str(),
      "<p class=\"ok\">Çalışıyor (127.0.0.1:17788)</p>",
      "<h2>Yazıcılar</h2>\n<ul>\n</ul>",
      "İzin verilen siteler: <code>",
      "<br>",
      "Değiştirmek için: <code>",
      "ayarlar.json</code>",
      "<h2>Tarayıcı izni</h2>",
      "<p><b>Chrome:</b>",
      "<p><b>Edge:</b>",
      ("Yazıcıyı Talvoren'de kasa ekranındaki yazıcı simgesinden seçin. Kaldırmak "
       "için: <code>talvoren-nimbrel.exe --kaldir</code></p>")};
  std::size_t at = 0;
  for (const char* part : parts) {
    const auto found = page.find(part, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found;
  }
  EXPECT_EQ(page.find("<body"), std::string::npos);
  EXPECT_EQ(page.find("</html>"), std::string::npos);
}

TEST(StatusPage, ListErrorIsShownInstead) {
  print::FakeSpooler sp;
  sp.queues = {u"Kasa"};
  sp.failures.fail("EnumPrintersW", 2, 1722u);
  auto r = get(sp, "/");
  EXPECT_EQ(r.status, 200u);
  EXPECT_NE(r.body.find("<h2>Yazıcılar</h2>\n<p>Okunamadı: " + winErrorText(1722) + "</p>"),
            std::string::npos);
  EXPECT_EQ(r.body.find("<ul>"), std::string::npos);
}

TEST(StatusPage, OtherPathsGet404WithoutTouchingTheSpooler) {
  print::FakeSpooler sp;
  auto r = get(sp, "/index.html");
  EXPECT_EQ(r.status, 404u);
  EXPECT_EQ(r.body, "404 page not found\n");
  EXPECT_TRUE(sp.calls.empty());
}

}  // namespace
}  // namespace dravok::core
