// The "/" entry: a small Turkish page saying that the agent runs, which printers Windows offers and
// which web sites may call it. Every other unmatched path gets the plain 404 text.
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/core/detail/base64.hpp>

#include "agent/core/agent_address.h"
#include "agent/core/core_routes.h"
#include "agent/http/html.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"
#include "common/journal/journal_index.h"
#include "common/version.h"

namespace dravok::core {

namespace {

constexpr std::string_view kStyle =
    "body{font-family:system-ui,sans-serif;font-size:15px;color:#1b2330;max-width:640px;"
    "margin:40px auto;padding:0 16px}"
    "h1{font-size:22px}"
    "li{margin:4px 0}"
    ".ok{color:#1f9d55}"
    "code{background:#f1f3f6;padding:1px 6px;border-radius:4px}"
    "table{border-collapse:collapse;font-size:13px}"
    "td,th{border-bottom:1px solid #dde1e6;padding:3px 8px;text-align:left}"
    ".receipt{border:1px solid #dde1e6;max-width:100%}";

constexpr std::size_t kJournalRows = 20;

// A page that reaches the status page but not the agent: the browser refuses the site access
// to this computer (Chrome and Edge ask once per site, and "Engelle" sticks).
constexpr std::string_view kBrowserPermissionHelp =
    "<h2>Tarayıcı izni</h2>\n"
    "<p>Bu sayfa açıldıysa ajan çalışıyor. Talvoren yine de ajana ulaşamıyorsa tarayıcı, siteye "
    "bu bilgisayardaki uygulamalara erişim izni vermiyor olabilir (izin sorusunda “Engelle” "
    "seçilmiş olabilir). İzni Talvoren'in sayfasındayken yeniden açın:</p>\n"
    "<p><b>Chrome:</b> adres çubuğunda site adresinin solundaki simgeye (“Site bilgilerini "
    "görüntüle”) tıklayın, “Site ayarları”nı açın, “Cihazdaki uygulamalar” iznini “İzin ver” "
    "yapın ve sayfayı yenileyin.</p>\n"
    "<p><b>Edge:</b> adres çubuğundaki kilit simgesine tıklayın, site izinlerini açın, bu "
    "cihazdaki uygulamalara erişim iznini “İzin ver” yapın ve sayfayı yenileyin.</p>\n"
    "<p>Tarayıcı “Bu cihazdaki diğer uygulamalara ve hizmetlere erişin” diye sorarsa “İzin ver”i "
    "seçin. Masaüstündeki kısayolun açtığı uygulama penceresi bu izni kendiliğinden alır.</p>\n";

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string localTimeText(std::int64_t seconds) {
  const std::tm tm = localTime(static_cast<std::time_t>(seconds));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string outcomeText(const journal::KeyedRequest& request) {
  if (!request.reply) return "yanıt yok (yarıda kaldı)";
  std::string out;
  for (const char* field : {"status", "message"}) {
    const auto* value = request.reply->if_contains(field);
    if (value == nullptr || !value->is_string()) continue;
    if (!out.empty()) out += ": ";
    out += std::string(value->get_string());
  }
  return out;
}

// The last keyed terminal requests, newest first, as the end of the bridge's journal tells them:
// a page costs a bounded read whatever the journal's size, and pages asked for at once read it
// one after another.
std::string journalSection(const std::string& journalPath) {
  static std::mutex reading;
  journal::JournalIndex index(/*keepLines=*/false);
  {
    std::lock_guard lock(reading);
    index = journal::readJournalTail(journalPath, kJournalRows);
  }
  std::vector<const journal::KeyedRequest*> rows;
  for (const journal::KeyedRequest* r : index.newest(index.size())) {
    // One whose first line was not read would show without its request.
    if (r->received) rows.push_back(r);
    if (rows.size() == kJournalRows) break;
  }
  if (rows.empty()) return "";
  std::string out =
      "<h2>Son anahtarlı POS istekleri</h2>\n<table>\n<tr><th>Zaman</th><th>İşlem</th>"
      "<th>Tutar</th><th>Ödeme</th><th>Sonuç</th><th>Tekrar</th></tr>\n";
  for (const journal::KeyedRequest* r : rows) {
    out += "<tr><td>" + localTimeText(r->time) + "</td><td>" + http::escapeHtml(r->action) +
           "</td><td>" + http::escapeHtml(r->amount) + "</td><td>" + http::escapeHtml(r->method) +
           "</td><td>" + http::escapeHtml(outcomeText(*r)) + "</td><td>" +
           std::to_string(r->replayed) + "</td></tr>\n";
  }
  return out + "</table>\n";
}

// The picture sits in the page itself: no second address serves receipts.
std::string lastReceiptSection(const ReceiptImage& lastReceipt) {
  if (!lastReceipt) return {};
  const std::string png = lastReceipt();
  if (png.empty()) return "<h2>Son fiş</h2>\n<p>Bu oturumda henüz fiş yazdırılmadı.</p>\n";
  namespace base64 = boost::beast::detail::base64;
  std::string encoded(base64::encoded_size(png.size()), '\0');
  encoded.resize(base64::encode(encoded.data(), png.data(), png.size()));
  return "<h2>Son fiş</h2>\n<p><img class=\"receipt\" alt=\"Son yazdırılan fiş\" "
         "src=\"data:image/png;base64," +
         encoded + "\"></p>\n";
}

// The receipts waiting for their printers; nothing while none waits.
std::string heldSection(const HeldListing& held) {
  if (!held) return {};
  const std::vector<StatusHeld> rows = held();
  if (rows.empty()) return {};
  std::string out =
      "<h2>Bekleyen fişler</h2>\n<p>Yazıcıları hazır olunca kendiliğinden yazdırılır; süresi "
      "dolan yazdırılmaz.</p>\n<table>\n<tr><th>Yazıcı</th><th>Fiş</th><th>Bekliyor</th>"
      "<th>Son</th><th>Neden</th></tr>\n";
  for (const StatusHeld& h : rows) {
    out += "<tr><td>" + http::escapeHtml(h.printer) + "</td><td>" + http::escapeHtml(h.firstLine) +
           "</td><td>" + http::escapeHtml(h.since) + "</td><td>" + http::escapeHtml(h.until) +
           "</td><td>" + http::escapeHtml(h.why) + "</td></tr>\n";
  }
  return out + "</table>\n";
}

std::string updateStateWords(const std::string& state) {
  if (state == "off") return "kapalı";
  if (state == "checking") return "denetleniyor";
  if (state == "downloading") return "indiriliyor";
  if (state == "waiting_idle") return "kasanın boşta kalması bekleniyor";
  if (state == "installing") return "kuruluyor";
  if (state == "failed") return "son işlem başarısız";
  return "güncel";
}

// The version, the feed, the last check and what came of it, and what waits.
std::string updateSection(const UpdateListing& updates) {
  if (!updates) return {};
  const std::optional<StatusUpdate> u = updates();
  if (!u) return {};
  std::string out = "<h2>Güncelleme</h2>\n<p>Sürüm: " + std::string(kVersion) + "<br>\n";
  if (u->feed.empty()) {
    out += "Kendiliğinden güncelleme kapalı";
    if (!u->error.empty()) out += ": " + http::escapeHtml(u->error);
    out += " (ayarlar.json'da <code>\"update\"</code>).</p>\n";
    return out;
  }
  out += "Besleme: <code>" + http::escapeHtml(u->feed) + "</code><br>\n";
  out += "Durum: " + http::escapeHtml(updateStateWords(u->state)) + "<br>\n";
  out += "Son denetim: " +
         (u->lastCheck.empty() ? std::string("henüz yok") : http::escapeHtml(u->lastCheck)) +
         (u->outcome.empty() ? std::string() : " — " + http::escapeHtml(u->outcome)) + "<br>\n";
  out += "Bekleyen: " + (u->waiting.empty() ? std::string("yok")
                                            : http::escapeHtml(u->waiting) +
                                                  " (doğrulandı, kasa boşta kalınca "
                                                  "kurulacak)");
  if (!u->bad.empty()) out += "<br>\nAlınmayan sürümler: " + http::escapeHtml(joined(u->bad, ", "));
  return out + "</p>\n";
}

// Values from outside the program (printer names, error texts, origins, paths) are escaped.
std::string statusPage(const Result<std::vector<StatusPrinter>>& printers, const Config& config,
                       const ReceiptImage& lastReceipt, const std::string& journalPath,
                       const HeldListing& held, const UpdateListing& updates) {
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>Talvoren Nimbrel</title>\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n";
  page += std::string("<h1>Talvoren Nimbrel <small>") + kVersion + "</small></h1>\n";
  page += std::string("<p class=\"ok\">Çalışıyor (") + kAgentAddress + ")</p>\n";
  page += "<h2>Yazıcılar</h2>\n";
  if (!printers) {
    page += "<p>Okunamadı: " + http::escapeHtml(printers.error().message) + "</p>\n";
  } else {
    page += "<ul>\n";
    for (const auto& p : *printers) {
      page += "<li>" + http::escapeHtml(p.name) + (p.isDefault ? " (varsayılan)" : "") +
              (p.reach.empty() ? "" : " (" + http::escapeHtml(p.reach) + ")") +
              (p.statusWords.empty() ? "" : ": " + http::escapeHtml(p.statusWords)) + "</li>\n";
    }
    page += "</ul>\n";
  }
  page += heldSection(held);
  page +=
      "<p>İzin verilen siteler: <code>" + http::escapeHtml(joined(config.origins, ", ")) +
      "</code><br>\nDeğiştirmek için: <code>" +
      http::escapeHtml(joinPath(appDir(), kSettingsFileName)) +
      "</code> (değişiklik Nimbrel yeniden başlatılınca geçerli olur)<br>\nGünlük dosyası: <code>" +
      http::escapeHtml(joinPath(appDir(), kAgentLogFileName)) + "</code></p>\n";
  page += updateSection(updates);
  page += lastReceiptSection(lastReceipt);
  page += journalSection(journalPath);
  page += kBrowserPermissionHelp;
  page += std::string(
              "<p>Yazıcıyı Talvoren'de kasa ekranındaki yazıcı simgesinden seçin. Kaldırmak için: "
              "<code>") +
          kInstalledExeName + " --kaldir</code></p>\n";
  return page;
}

}  // namespace

void addStatusRoute(http::Router& router, PrinterListing listPrinters, const Config& config,
                    ReceiptImage lastReceipt, std::string journalPath, HeldListing held,
                    UpdateListing updates) {
  if (journalPath.empty()) journalPath = joinPath(appDir(), kSaleJournalFileName);
  router.add(
      "/", [listPrinters = std::move(listPrinters), &config, lastReceipt = std::move(lastReceipt),
            journalPath = std::move(journalPath), held = std::move(held),
            updates = std::move(updates)](http::Request& request, http::Reply& reply) {
        if (request.path != "/") {
          http::writeNotFound(reply);
          return;
        }
        reply.setHeader("Content-Type", "text/html; charset=utf-8");
        reply.status = 200;
        reply.body = statusPage(listPrinters(), config, lastReceipt, journalPath, held, updates);
      });
}

}  // namespace dravok::core
