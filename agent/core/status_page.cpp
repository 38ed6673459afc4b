// The "/" entry: a small Turkish page saying that the agent runs, which printers Windows offers and
// which web sites may call it. Every other unmatched path gets the plain 404 text.
#include <string>
#include <string_view>

#include "agent/core/agent_address.h"
#include "agent/core/core_routes.h"
#include "agent/http/html.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/version.h"

namespace dravok::core {

namespace {

constexpr std::string_view kStyle =
    "body{font-family:system-ui,sans-serif;font-size:15px;color:#1b2330;max-width:640px;"
    "margin:40px auto;padding:0 16px}"
    "h1{font-size:22px}"
    "li{margin:4px 0}"
    ".ok{color:#1f9d55}"
    "code{background:#f1f3f6;padding:1px 6px;border-radius:4px}";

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

// Values from outside the program (printer names, error texts, origins, paths) are escaped.
std::string statusPage(const Result<std::vector<StatusPrinter>>& printers, const Config& config) {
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
      page += "<li>" + http::escapeHtml(p.name) + (p.isDefault ? " (varsayılan)" : "") + "</li>\n";
    }
    page += "</ul>\n";
  }
  page += "<p>İzin verilen siteler: <code>" + http::escapeHtml(joined(config.origins, ", ")) +
          "</code><br>\nDeğiştirmek için: <code>" +
          http::escapeHtml(joinPath(appDir(), kSettingsFileName)) + "</code></p>\n";
  page += kBrowserPermissionHelp;
  page += std::string(
              "<p>Yazıcıyı Talvoren'de kasa ekranındaki yazıcı simgesinden seçin. Kaldırmak için: "
              "<code>") +
          kInstalledExeName + " --kaldir</code></p>\n";
  return page;
}

}  // namespace

void addStatusRoute(http::Router& router, PrinterListing listPrinters, const Config& config) {
  router.add("/", [listPrinters = std::move(listPrinters), &config](http::Request& request,
                                                                    http::Reply& reply) {
    if (request.path != "/") {
      http::writeNotFound(reply);
      return;
    }
    reply.setHeader("Content-Type", "text/html; charset=utf-8");
    reply.status = 200;
    reply.body = statusPage(listPrinters(), config);
  });
}

}  // namespace dravok::core
