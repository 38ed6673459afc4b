// The "/" entry: a small Turkish page saying that the agent runs, which printers Windows offers and
// which web sites may call it. Every other unmatched path gets the plain 404 text.
#include <string>
#include <string_view>

#include "agent/core/config.h"
#include "agent/core/routes.h"
#include "agent/core/version.h"
#include "agent/print/printers.h"
#include "common/app_dir.h"

namespace dravok {

namespace {

constexpr std::string_view kStyle =
    "body{font-family:system-ui,sans-serif;font-size:15px;color:#1b2330;max-width:640px;"
    "margin:40px auto;padding:0 16px}"
    "h1{font-size:22px}"
    "li{margin:4px 0}"
    ".ok{color:#1f9d55}"
    "code{background:#f1f3f6;padding:1px 6px;border-radius:4px}";

// Values from outside the program (printer names, error texts, origins, paths) are shown as text,
// never as markup.
std::string escapeHtml(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string statusPage(Spooler& spooler) {
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>Talvoren Nimbrel</title>\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n";
  page += std::string("<h1>Talvoren Nimbrel <small>") + kVersion + "</small></h1>\n";
  page += std::string("<p class=\"ok\">Çalışıyor (") + kAgentAddress + ")</p>\n";
  page += "<h2>Yazıcılar</h2>\n";
  auto printers = listPrinters(spooler);
  if (!printers) {
    page += "<p>Okunamadı: " + escapeHtml(printers.error().message) + "</p>\n";
  } else {
    page += "<ul>\n";
    for (const auto& p : *printers) {
      page += "<li>" + escapeHtml(p.Name) + (p.Default ? " (varsayılan)" : "") + "</li>\n";
    }
    page += "</ul>\n";
  }
  page += "<p>İzin verilen siteler: <code>" + escapeHtml(joined(config().Origins, ", ")) +
          "</code><br>\nDeğiştirmek için: <code>" + escapeHtml(joinPath(appDir(), "ayarlar.json")) +
          "</code></p>\n";
  page +=
      "<p>Yazıcıyı Talvoren'de kasa ekranındaki yazıcı simgesinden seçin. Kaldırmak için: "
      "<code>talvoren-nimbrel.exe --kaldir</code></p>\n";
  return page;
}

}  // namespace

http::Handler statusHandler(AgentServices& services) {
  return [&services](http::Request& request, http::Reply& reply) {
    if (request.path != "/") {
      reply.status = 404;
      reply.setHeader("Content-Type", "text/plain; charset=utf-8");
      reply.setHeader("X-Content-Type-Options", "nosniff");
      reply.body = "404 page not found\n";
      return;
    }
    Spooler& spooler = services.spooler ? *services.spooler : systemSpooler();
    reply.setHeader("Content-Type", "text/html; charset=utf-8");
    reply.status = 200;
    reply.body = statusPage(spooler);
  };
}

}  // namespace dravok
