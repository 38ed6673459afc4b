#include <gtest/gtest.h>

#include "agent/core/core_routes.h"
#include "agent/print/print_routes.h"
#include "common/system/win_error.h"
#include "common/version.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::core {
namespace {

// No printers reached directly: the listing is the fake spooler's queues.
print::link::DirectPrinters& noDirectPrinters() {
  static print::link::DirectPrinters none({});
  return none;
}

http::Reply serve(const http::Router& router, const std::string& path) {
  http::Request r;
  r.method = "GET";
  r.path = path;
  r.target = path;
  http::Reply reply;
  router.serve(r, reply);
  return reply;
}

// The page as the agent serves it, over the printer list of a fake spooler.
http::Reply get(print::link::FakeSpooler& spooler, const std::string& path) {
  http::Router router;
  addStatusRoute(router, print::printerListing(spooler, noDirectPrinters()), config());
  return serve(router, path);
}

std::string between(const std::string& s, const std::string& from, const std::string& to) {
  const auto a = s.find(from);
  if (a == std::string::npos) return "<missing " + from + ">";
  const auto b = s.find(to, a + from.size());
  if (b == std::string::npos) return "<missing " + to + ">";
  return s.substr(a + from.size(), b - a - from.size());
}

TEST(StatusPage, ListsPrintersEscapingTheirNames) {
  print::link::FakeSpooler sp;
  sp.queues = {u"Kasa & Mutfak", u"<b>Bar</b> \"1\" 'x'", u"Ofis"};
  sp.defaultName = u"OFİS";  // İ does not fold to i: not the default
  auto r = get(sp, "/");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(between(r.body, "<h2>Yazıcılar</h2>", "</ul>"),
            "\n<ul>\n<li>Kasa &amp; Mutfak: hazır</li>\n<li>&lt;b&gt;Bar&lt;/b&gt; &#34;1&#34; "
            "&#39;x&#39;: hazır</li>\n"
            "<li>Ofis: hazır</li>\n");

  sp.defaultName = u"ofis";
  r = get(sp, "/");
  EXPECT_NE(r.body.find("<li>Ofis (varsayılan): hazır</li>"), std::string::npos);
  // How each queue is, in Turkish.
  sp.queueStatuses = {{"Ofis", 0x10}, {"Kasa & Mutfak", 0x400000}};
  r = get(sp, "/");
  EXPECT_NE(r.body.find("<li>Ofis (varsayılan): kağıt bitti</li>"), std::string::npos);
  EXPECT_NE(r.body.find("<li>Kasa &amp; Mutfak: kapak açık</li>"), std::string::npos);
}

TEST(StatusPage, PartsInOrder) {
  print::link::FakeSpooler sp;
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
      "<p><a href=\"/deneme\">Cihaz deneme sayfası</a>: deneme fişi, çekmece, terazi ve "
      "yazarkasa bağlantısı</p>",
      "<h2>Yazıcılar</h2>\n<ul>\n</ul>",
      "İzin verilen siteler: <code>",
      "<br>",
      "Değiştirmek için: <code>",
      "ayarlar.json</code> (değişiklik Nimbrel yeniden başlatılınca geçerli olur)",
      "Günlük dosyası: <code>",
      "nimbrel.log</code>",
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

// Settings that did not take are said at the top, in red, with the place in the file; the
// allowed sites are the ones a browser can send, beside this computer's own, and the entries no
// browser sends are shown as ignored, with why.
TEST(StatusPage, SaysWhichSettingsDidNotTakeAndWhichSitesAreIgnored) {
  print::link::FakeSpooler sp;
  Config spoiled = defaultConfig();
  spoiled.notTaken = SettingsProblem{"beklenmeyen “]”", 4, 3};
  spoiled.origins = {"https://dukkan.example", "dukkan.example", "https://dukkan.example/kasa",
                     "https://<i>/x"};
  http::Router router;
  addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), spoiled);
  const std::string page = serve(router, "/").body;
  EXPECT_NE(page.find("<p class=\"ok\">Çalışıyor (127.0.0.1:17788)</p>\n<p class=\"bad\">"
                      "ayarlar.json kullanılmadı (satır 4, sütun 3: beklenmeyen “]”); varsayılan "
                      "ayarlar geçerli</p>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("İzin verilen siteler: <code>https://dukkan.example</code> ve bu "
                      "bilgisayardan <code>http://localhost</code> ile "
                      "<code>http://127.0.0.1</code> (her port)<br>\n<span class=\"bad\">Yok "
                      "sayılan siteler: <code>dukkan.example</code> (başında https:// yok); "
                      "<code>https://dukkan.example/kasa</code> (adresten sonra yol var; yalnızca "
                      "https://alan.adı yazılır); <code>https://&lt;i&gt;/x</code>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<i>"), std::string::npos) << "an origin is escaped";

  // Settings that took: no red line, and no ignored sites.
  const std::string fine = get(sp, "/").body;
  EXPECT_EQ(fine.find("class=\"bad\""), std::string::npos);
  EXPECT_EQ(fine.find("Yok sayılan"), std::string::npos);
}

TEST(StatusPage, ListErrorIsShownInstead) {
  print::link::FakeSpooler sp;
  sp.queues = {u"Kasa"};
  sp.failures.fail("EnumPrintersW", 2, 1722u);
  auto r = get(sp, "/");
  EXPECT_EQ(r.status, 200u);
  EXPECT_NE(r.body.find("<h2>Yazıcılar</h2>\n<p>Okunamadı: " + winErrorText(1722) + "</p>"),
            std::string::npos);
  EXPECT_EQ(r.body.find("<ul>"), std::string::npos);
}

TEST(StatusPage, OtherPathsGet404WithoutTouchingTheSpooler) {
  print::link::FakeSpooler sp;
  auto r = get(sp, "/index.html");
  EXPECT_EQ(r.status, 404u);
  EXPECT_EQ(r.body, "404 page not found\n");
  EXPECT_TRUE(sp.calls.empty());
}

// The last 20 keyed terminal requests from the bridge's journal, newest first, with what they
// ended in and how often they were answered again; text from the journal is escaped.
TEST(StatusPage, ListsTheLastKeyedTerminalRequestsFromTheJournal) {
  testing::ScratchDir dir;
  const std::string journal = dir.sub("satis-gunlugu.jsonl");
  std::string lines;
  for (int i = 1; i <= 22; ++i) {
    const std::string key = "k" + std::to_string(i);
    lines += R"({"time":1765000000,"key":")" + key +
             R"(","step":"received","action":"sale","amount":")" + std::to_string(i) +
             R"(.5","method":"card"})"
             "\n";
    if (i != 21) {
      lines += R"({"time":1765000001,"key":")" + key +
               R"(","step":"reply","reply":{"status":"paid","message":"Tamam <)" + key +
               R"(>"}})"
               "\n";
    }
  }
  lines += R"({"time":1765000002,"key":"k22","step":"replayed"})"
           "\n";
  lines += R"({"time":1765000003,"key":"k22","step":"replayed"})"
           "\n";
  lines += R"({"time":1765000004,"key":"k23","step":"rece)";
  testing::ScratchDir::write(dir / "satis-gunlugu.jsonl", lines);

  print::link::FakeSpooler sp;
  http::Router router;
  addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), config(), {}, journal);
  const http::Reply reply = serve(router, "/");

  const std::string table = between(reply.body, "<h2>Son anahtarlı POS istekleri</h2>", "</table>");
  const auto rowOf = [&](int n) {
    const std::string amount = "<td>" + std::to_string(n) + ",50 TL</td>";
    const auto at = table.find(amount);
    return at == std::string::npos ? std::string() : table.substr(table.rfind("<tr>", at));
  };
  // The table, its heading row and 20 rows.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 23) << table;
  EXPECT_TRUE(rowOf(1).empty());
  EXPECT_TRUE(rowOf(2).empty());
  EXPECT_LT(table.find("<td>22,50 TL</td>"), table.find("<td>3,50 TL</td>"));
  EXPECT_NE(rowOf(22).find("<td>satış</td><td>22,50 TL</td><td>kart</td><td>ödendi: Tamam "
                           "&lt;k22&gt;</td><td>2</td></tr>"),
            std::string::npos)
      << rowOf(22);
  // It never reached the register: no receipt was opened.
  EXPECT_NE(rowOf(21).find("<td>gönderilmedi</td><td>0</td>"), std::string::npos) << rowOf(21);

  // Without a journal the section is left out.
  http::Router bare;
  addStatusRoute(bare, print::printerListing(sp, noDirectPrinters()), config(), {},
                 dir.sub("yok.jsonl"));
  const http::Reply empty = serve(bare, "/");
  EXPECT_EQ(empty.body.find("Son anahtarlı"), std::string::npos);
}

// Each request in the shop's words: what it was, its amount in lira, how it was paid and how it
// ended. One that got no reply says whether anything of it reached the register: one that
// opened a receipt or sent a command may have charged the card, and must not read as unsent.
TEST(StatusPage, TellsEachJournalRowInTheShopsWords) {
  struct Row {
    // The "received" line's own fields, then the request's later lines (their time and key
    // added).
    const char* lines;
    const char* shown;  // the row's cells after the time
  };
  const Row rows[] = {
      {R"("action":"sale","amount":"12.5","method":"cash"})"
       "\n"
       R"({"step":"reply","reply":{"status":"paid","message":"Nakit ödeme alındı"}})",
       "<td>satış</td><td>12,50 TL</td><td>nakit</td><td>ödendi: Nakit ödeme alındı</td>"},
      {R"("action":"sale","amount":"1234,5"})"
       "\n"
       R"({"step":"reply","reply":{"status":"failed","message":"İptal edildi"}})",
       "<td>satış</td><td>1.234,50 TL</td><td>kart</td><td>ödenmedi: İptal edildi</td>"},
      {R"("action":"sale","amount":"7","method":"card"})",
       "<td>satış</td><td>7,00 TL</td><td>kart</td><td>gönderilmedi</td>"},
      {R"("action":"sale","amount":"0.125","method":"card"})"
       "\n"
       R"({"step":"opened","receipt_no":"12","z_no":"3"})"
       "\n"
       R"({"step":"payment","amount":"0.13","type":"2"})",
       "<td>satış</td><td>0,13 TL</td><td>kart</td><td>yanıtsız kaldı; sonucunu yazarkasadan "
       "kontrol edin</td>"},
      {R"("action":"zreport"})"
       "\n"
       R"({"step":"sent"})"
       "\n"
       R"({"step":"reply","reply":{"status":"paid","message":"Z raporu alındı"}})",
       "<td>Z raporu</td><td></td><td></td><td>yapıldı: Z raporu alındı</td>"},
      {R"("action":"cancel"})"
       "\n"
       R"({"step":"reply","reply":{"status":"error","message":"Açık fiş yok"}})",
       "<td>fiş iptali</td><td></td><td></td><td>hata: Açık fiş yok</td>"},
      {R"("action":"yeni","amount":"on lira","method":"çek"})",
       "<td>yeni</td><td>on lira</td><td>çek</td><td>gönderilmedi</td>"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    testing::ScratchDir dir;
    std::string text;
    const std::string common = R"({"time":1765000000,"key":"k)" + std::to_string(i) + R"(",)";
    std::string_view lines = rows[i].lines;
    bool first = true;
    while (!lines.empty()) {
      const auto end = lines.find('\n');
      std::string line(lines.substr(0, end));
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
      text += common + (first ? R"("step":"received",)" + line : line.substr(1)) + "\n";
      first = false;
    }
    testing::ScratchDir::write(dir / "satis-gunlugu.jsonl", text);
    print::link::FakeSpooler sp;
    http::Router router;
    addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), config(), {},
                   dir.sub("satis-gunlugu.jsonl"));
    const std::string table =
        between(serve(router, "/").body, "<h2>Son anahtarlı POS istekleri</h2>", "</table>");
    EXPECT_NE(table.find(std::string(rows[i].shown) + "<td>0</td></tr>"), std::string::npos)
        << rows[i].shown << "\n"
        << table;
  }
}

// A journal at its retention floor, with an old key answered again at its end and a line no
// bridge writes: the page still lists the newest 20 requests, each with its request.
TEST(StatusPage, ALongJournalShowsItsNewestRequestsFromItsEnd) {
  testing::ScratchDir dir;
  std::string lines = R"({"time":1.5,"key":"bozuk","step":"received"})"
                      "\n";
  for (int i = 1; i <= 10'000; ++i) {
    const std::string key = "k" + std::to_string(i);
    lines += R"({"time":1765000000,"key":")" + key +
             R"(","step":"received","action":"sale","amount":")" + std::to_string(i) +
             R"(","method":"card"})"
             "\n"
             R"({"time":1765000001,"key":")" +
             key + R"(","step":"reply","reply":{"status":"paid","message":"Tamam"}})" + "\n";
  }
  lines += R"({"time":1765000002,"key":"k7","step":"replayed"})"
           "\n";
  testing::ScratchDir::write(dir / "satis-gunlugu.jsonl", lines);

  print::link::FakeSpooler sp;
  http::Router router;
  addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), config(), {},
                 dir.sub("satis-gunlugu.jsonl"));
  const http::Reply reply = serve(router, "/");
  ASSERT_EQ(reply.status, 200u);
  const std::string table = between(reply.body, "<h2>Son anahtarlı POS istekleri</h2>", "</table>");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 23) << table;
  EXPECT_EQ(table.find("<td></td>"), std::string::npos) << "a row without its request";
  EXPECT_LT(table.find("<td>10.000,00 TL</td>"), table.find("<td>9.981,00 TL</td>"));
  EXPECT_EQ(table.find("<td>9.980,00 TL</td>"), std::string::npos);
}

// The picture of the last receipt sits in the page itself, as a data address.
TEST(StatusPage, ShowsTheLastReceiptPrinted) {
  print::link::FakeSpooler sp;
  const auto page = [&sp](ReceiptImage image) {
    http::Router router;
    addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), config(),
                   std::move(image));
    return serve(router, "/").body;
  };
  const std::string shown = page([] { return std::string("\x89PNG\r\n", 6); });
  EXPECT_EQ(between(shown,
                    "<h2>Son fiş</h2>\n<p><img class=\"receipt\" alt=\"Son yazdırılan fiş\" src=\"",
                    "\""),
            "data:image/png;base64,iVBORw0K");
  const std::string none = page([] { return std::string(); });
  EXPECT_NE(none.find("<h2>Son fiş</h2>\n<p>Bu oturumda henüz fiş yazdırılmadı.</p>"),
            std::string::npos);
  EXPECT_EQ(none.find("<img"), std::string::npos);
}

}  // namespace
}  // namespace dravok::core

namespace dravok::core {
namespace {

TEST(StatusPage, ListsTheReceiptsHeldForTheirPrintersOnlyWhileAnyWaits) {
  print::link::FakeSpooler sp;
  sp.queues = {u"Kasa"};
  std::vector<StatusHeld> held;
  http::Router router;
  addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), config(), {}, "",
                 [&] { return held; });
  EXPECT_EQ(serve(router, "/").body.find("Bekleyen fişler"), std::string::npos);
  held = {{"Mutfak <1>", "2027-01-15 08:00", "2027-01-15 08:10", "Yazıcının kağıdı bitti: Mutfak",
           "Lahmacun & ayran"}};
  const std::string page = serve(router, "/").body;
  EXPECT_NE(page.find("<tr><td>Mutfak &lt;1&gt;</td><td>Lahmacun &amp; ayran</td><td>2027-01-15 "
                      "08:00</td><td>2027-01-15 08:10</td><td>Yazıcının kağıdı bitti: "
                      "Mutfak</td></tr>"),
            std::string::npos)
      << page;
}

// The version, the feed, the last check and what came of it, and what waits; values from
// outside (the feed's address, error texts) escaped.
TEST(StatusPage, SaysWhatTheUpdatesDo) {
  print::link::FakeSpooler sp;
  std::optional<StatusUpdate> update;
  http::Router router;
  addStatusRoute(router, print::printerListing(sp, noDirectPrinters()), config(), {}, "", {},
                 [&] { return update; });
  EXPECT_EQ(serve(router, "/").body.find("<h2>Güncelleme</h2>"), std::string::npos);

  update = StatusUpdate{};
  EXPECT_EQ(between(serve(router, "/").body, "<h2>Güncelleme</h2>\n", "</p>"),
            std::string("<p>Sürüm: ") + kVersion +
                "<br>\nKendiliğinden güncelleme kapalı (ayarlar.json'da "
                "<code>\"update\"</code>).");

  update = StatusUpdate{.feed = "https://f.example/?a=1&b=<2>",
                        .state = "waiting_idle",
                        .lastCheck = "2027-01-03T23:00:00Z",
                        .outcome = "1.8.0 indirildi ve doğrulandı; kasa boşta kalınca kurulacak",
                        .waiting = "1.8.0",
                        .bad = {"1.7.5", "1.7.9"},
                        .error = ""};
  EXPECT_EQ(between(serve(router, "/").body, "<h2>Güncelleme</h2>\n", "</p>"),
            std::string("<p>Sürüm: ") + kVersion +
                "<br>\nBesleme: <code>https://f.example/?a=1&amp;b=&lt;2&gt;</code><br>\n"
                "Durum: kasanın boşta kalması bekleniyor<br>\n"
                "Son denetim: 2027-01-03T23:00:00Z — 1.8.0 indirildi ve doğrulandı; kasa boşta "
                "kalınca kurulacak<br>\n"
                "Bekleyen: 1.8.0 (doğrulandı, kasa boşta kalınca kurulacak)<br>\n"
                "Alınmayan sürümler: 1.7.5, 1.7.9");
}

}  // namespace
}  // namespace dravok::core
