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
#include "agent/core/journal_words.h"
#include "agent/http/html.h"
#include "agent/http/origin_guard.h"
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
    ".bad{color:#c62828;font-weight:600}"
    "code{background:#f1f3f6;padding:1px 6px;border-radius:4px}"
    "table{border-collapse:collapse;font-size:13px}"
    "td,th{border-bottom:1px solid #dde1e6;padding:3px 8px;text-align:left}"
    ".receipt{border:1px solid #dde1e6;max-width:100%}"
    ".problems{color:#b42318;font-weight:600}"
    ".button{display:inline-block;padding:6px 12px;border:1px solid #8a94a6;border-radius:6px;"
    "color:#1b2330;text-decoration:none}";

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
    out += "<tr><td>" + localTimeText(r->time) + "</td><td>" + http::escapeHtml(actionWords(*r)) +
           "</td><td>" + http::escapeHtml(amountWords(r->amount)) + "</td><td>" +
           http::escapeHtml(methodWords(*r)) + "</td><td>" + http::escapeHtml(outcomeWords(*r)) +
           "</td><td>" + std::to_string(r->replayed) + "</td></tr>\n";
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

// What needs a person, at the top in red; nothing when all is well.
std::string problemsSection(const std::function<std::vector<std::string>()>& problems) {
  if (!problems) return {};
  const std::vector<std::string> found = problems();
  if (found.empty()) return {};
  std::string out = "<ul class=\"problems\">\n";
  for (const auto& p : found) out += "<li>" + http::escapeHtml(p) + "</li>\n";
  return out + "</ul>\n";
}

// The sites that may call the agent, and the entries of the list that no browser can send,
// which are ignored; the paragraph is left open for the lines that follow it.
std::string settingsSection(const Config& config) {
  std::vector<std::string> allowed;
  std::string ignored;
  for (const std::string& origin : config.origins) {
    if (const auto fault = http::originFault(origin)) {
      ignored += std::string(ignored.empty() ? "" : "; ") + "<code>" + http::escapeHtml(origin) +
                 "</code> (" + http::escapeHtml(*fault) + ")";
    } else {
      allowed.push_back(origin);
    }
  }
  std::string out = "<p>İzin verilen siteler: ";
  if (!allowed.empty()) {
    out += "<code>" + http::escapeHtml(joined(allowed, ", ")) + "</code> ve ";
  } else {
    out += "yalnızca ";
  }
  out +=
      "bu bilgisayardan <code>http://localhost</code> ile <code>http://127.0.0.1</code> "
      "(her port)";
  if (!ignored.empty()) {
    out += "<br>\n<span class=\"bad\">Yok sayılan siteler: " + ignored + "</span>";
  }
  return out;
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
                       const HeldListing& held, const UpdateListing& updates,
                       const std::function<std::vector<std::string>()>& problems) {
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>Talvoren Nimbrel</title>\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n";
  page += std::string("<h1>Talvoren Nimbrel <small>") + kVersion + "</small></h1>\n";
  page += std::string("<p class=\"ok\">Çalışıyor (") + kAgentAddress + ")</p>\n";
  page += problemsSection(problems);
  // A technician's edit that did not take is a failure, not a detail at the bottom.
  if (config.notTaken) {
    page +=
        "<p class=\"bad\">" + http::escapeHtml(settingsProblemText(*config.notTaken)) + "</p>\n";
  }
  page +=
      "<p><a href=\"/deneme\">Cihaz deneme sayfası</a>: deneme fişi, çekmece, terazi ve "
      "yazarkasa bağlantısı</p>\n";
  page += "<h2>Yazıcılar</h2>\n";
  if (!printers) {
    page += "<p>Okunamadı: " + http::escapeHtml(printers.error().message) + "</p>\n";
  } else {
    page += "<ul>\n";
    for (const auto& p : *printers) {
      page += "<li>" + http::escapeHtml(p.name) + (p.isDefault ? " (varsayılan)" : "") +
              (p.reach.empty() ? "" : " (" + http::escapeHtml(p.reach) + ")") +
              (p.statusWords.empty() ? "" : ": " + http::escapeHtml(p.statusWords)) +
              (p.drawerWords.empty() ? "" : ", çekmece " + http::escapeHtml(p.drawerWords)) +
              "</li>\n";
    }
    page += "</ul>\n";
  }
  page += heldSection(held);
  page += settingsSection(config);
  page += "<br>\nDeğiştirmek için: <code>" +
          http::escapeHtml(joinPath(appDir(), kSettingsFileName)) +
          "</code> (değişiklik Nimbrel yeniden başlatılınca geçerli olur)<br>\nGünlük dosyası: "
          "<code>" +
          http::escapeHtml(joinPath(appDir(), kAgentLogFileName)) + "</code></p>\n";
  page += updateSection(updates);
  page += lastReceiptSection(lastReceipt);
  page += journalSection(journalPath);
  page += kBrowserPermissionHelp;
  page +=
      "<h2>Destek</h2>\n<p>Günlükleri, ayarları ve durumu (şifreler ve kart numaraları "
      "çıkarılmış olarak) tek dosyada indirip destek ekibine gönderin: <a class=\"button\" "
      "href=\"/diagnostics\" download>Destek paketi indir</a></p>\n";
  page += std::string(
              "<p>Yazıcıyı Talvoren'de kasa ekranındaki yazıcı simgesinden seçin. Kaldırmak için: "
              "<code>") +
          kInstalledExeName + " --kaldir</code></p>\n";
  return page;
}

}  // namespace

std::string statusPageText(const Config& config, const StatusSources& sources) {
  const std::string journalPath =
      sources.journalPath.empty() ? joinPath(appDir(), kSaleJournalFileName) : sources.journalPath;
  return statusPage(sources.printers(), config, sources.lastReceipt, journalPath, sources.held,
                    sources.updates, sources.problems);
}

void addStatusRoute(http::Router& router, const Config& config, StatusSources sources) {
  router.add("/",
             [&config, sources = std::move(sources)](http::Request& request, http::Reply& reply) {
               if (request.path != "/") {
                 http::writeNotFound(reply);
                 return;
               }
               reply.setHeader("Content-Type", "text/html; charset=utf-8");
               reply.status = 200;
               reply.body = statusPageText(config, sources);
             });
}

void addStatusRoute(http::Router& router, PrinterListing listPrinters, const Config& config,
                    ReceiptImage lastReceipt, std::string journalPath, HeldListing held,
                    UpdateListing updates) {
  addStatusRoute(router, config,
                 {.printers = std::move(listPrinters),
                  .lastReceipt = std::move(lastReceipt),
                  .journalPath = std::move(journalPath),
                  .held = std::move(held),
                  .updates = std::move(updates)});
}

}  // namespace dravok::core
