#include "agent/core/config.h"

#include <filesystem>
#include <string_view>

#include "agent/core/config_defaults.h"
#include "agent/core/logger.h"
#include "common/files/platform.h"
#include "common/system/unique_handle.h"
#include "common/text/ascii.h"

namespace dravok::core {

namespace {
Config currentConfig = defaultConfig();

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

enum class ReadOutcome { ok, missing, failed };

ReadOutcome readWhole(const std::string& path, std::string& out) {
  std::error_code ec;
  const auto p = fsPath(path);
  if (!std::filesystem::exists(p, ec)) return ec ? ReadOutcome::failed : ReadOutcome::missing;
  const UniqueStdFile f(openFile(path, "rb"));
  if (!f) return ReadOutcome::failed;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  return std::ferror(f.get()) != 0 ? ReadOutcome::failed : ReadOutcome::ok;
}
}  // namespace

Config defaultConfig() {
  const std::string host = kDefaultOriginHost;
  Config c{{"https://" + host, "https://www." + host}, "", ""};
  c.update.url = kDefaultUpdateUrl;
  return c;
}

const Config& config() {
  return currentConfig;
}

std::string encodeConfigFile(const Config& c) {
  return indentJson(encodeJson(c), "  ");
}

void loadConfig(const std::string& path) {
  currentConfig.notTaken.reset();
  std::string text;
  switch (readWhole(path, text)) {
    case ReadOutcome::missing: {
      const std::string body = encodeConfigFile(currentConfig);
      if (const UniqueStdFile f(openFile(path, "wb")); f) {
        std::fwrite(body.data(), 1, body.size(), f.get());
      }
      return;
    }
    case ReadOutcome::failed:
      currentConfig.notTaken = SettingsProblem{"dosya okunamadı"};
      return;
    case ReadOutcome::ok:
      break;
  }
  // Notepad saves UTF-8 with a byte-order mark; the file is read with or without one.
  std::string_view json = text;
  if (json.starts_with(kUtf8ByteOrderMark)) json.remove_prefix(kUtf8ByteOrderMark.size());
  Config fresh;
  if (!decodeJson(json, fresh) || fresh.origins.empty()) {
    currentConfig.notTaken = settingsProblem(json).value_or(SettingsProblem{"okunamadı"});
    return;
  }
  if (auto parsed = parseJson(json)) {
    fresh.networkPrinters = readNetworkPrinters(*parsed, [](std::string_view why) {
      logLine("ayarlar.json: ağ yazıcısı atlandı (" + std::string(why) + ")");
    });
    fresh.serialPrinters = readSerialPrinters(*parsed, [](std::string_view why) {
      logLine("ayarlar.json: seri yazıcı atlandı (" + std::string(why) + ")");
    });
    fresh.update = readUpdateSetting(*parsed, kDefaultUpdateUrl, [](std::string_view why) {
      logLine("ayarlar.json: güncelleme ayarı atlandı (" + std::string(why) + ")");
    });
  }
  currentConfig = std::move(fresh);
}

namespace {

// An entry's "drawer_open_when": its text, or the JSON of a value that is none, for the print
// area to name as unreadable; nothing when it is left out or null.
std::optional<std::string> drawerOpenWhenOf(const boost::json::object& entry) {
  const boost::json::value* v = entry.if_contains("drawer_open_when");
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (v->is_string()) return std::string(trimAscii(v->get_string()));
  return boost::json::serialize(*v);
}

}  // namespace

std::vector<NetworkPrinterSetting> readNetworkPrinters(
    const boost::json::value& file, const std::function<void(std::string_view)>& skipped) {
  std::vector<NetworkPrinterSetting> found;
  const boost::json::object* settings = file.if_object();
  const boost::json::value* list = settings ? settings->if_contains("network_printers") : nullptr;
  if (list == nullptr || list->is_null()) return found;
  if (!list->is_array()) {
    skipped("network_printers bir liste değil");
    return found;
  }
  std::size_t number = 0;
  for (const boost::json::value& entry : list->get_array()) {
    ++number;
    const boost::json::object* object = entry.if_object();
    const boost::json::value* name = object ? object->if_contains("name") : nullptr;
    const boost::json::value* address = object ? object->if_contains("address") : nullptr;
    if (name == nullptr || !name->is_string() || trimAscii(name->get_string()).empty() ||
        address == nullptr || !address->is_string()) {
      skipped("#" + std::to_string(number) + ": \"name\" ve \"address\" metin olmalı");
      continue;
    }
    found.push_back({std::string(trimAscii(name->get_string())),
                     std::string(trimAscii(address->get_string())), drawerOpenWhenOf(*object)});
  }
  return found;
}

namespace {

// An entry's optional whole number: true when it is one, or left out or null (then `out` stays).
bool wholeNumber(const boost::json::object& entry, std::string_view key, std::int64_t& out) {
  const boost::json::value* v = entry.if_contains(key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_int64()) return false;
  out = v->get_int64();
  return true;
}

// An entry's optional text, the same way.
bool text(const boost::json::object& entry, std::string_view key, std::string& out) {
  const boost::json::value* v = entry.if_contains(key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = std::string(trimAscii(v->get_string()));
  return true;
}

}  // namespace

std::vector<SerialPrinterSetting> readSerialPrinters(
    const boost::json::value& file, const std::function<void(std::string_view)>& skipped) {
  std::vector<SerialPrinterSetting> found;
  const boost::json::object* settings = file.if_object();
  const boost::json::value* list = settings ? settings->if_contains("serial_printers") : nullptr;
  if (list == nullptr || list->is_null()) return found;
  if (!list->is_array()) {
    skipped("serial_printers bir liste değil");
    return found;
  }
  std::size_t number = 0;
  for (const boost::json::value& entry : list->get_array()) {
    const std::string at = "#" + std::to_string(++number) + ": ";
    const boost::json::object* object = entry.if_object();
    const boost::json::value* name = object ? object->if_contains("name") : nullptr;
    const boost::json::value* port = object ? object->if_contains("port") : nullptr;
    if (name == nullptr || !name->is_string() || trimAscii(name->get_string()).empty() ||
        port == nullptr || !port->is_string()) {
      skipped(at + "\"name\" ve \"port\" metin olmalı");
      continue;
    }
    SerialPrinterSetting printer;
    printer.name = std::string(trimAscii(name->get_string()));
    printer.port = std::string(trimAscii(port->get_string()));
    if (!wholeNumber(*object, "baud", printer.baud) ||
        !wholeNumber(*object, "bits", printer.bits) ||
        !wholeNumber(*object, "stop", printer.stop)) {
      skipped(at + "\"baud\", \"bits\" ve \"stop\" tam sayı olmalı");
      continue;
    }
    if (!text(*object, "parity", printer.parity) || !text(*object, "flow", printer.flow)) {
      skipped(at + "\"parity\" ve \"flow\" metin olmalı");
      continue;
    }
    printer.drawerOpenWhen = drawerOpenWhenOf(*object);
    found.push_back(std::move(printer));
  }
  return found;
}

std::string appName(const Config& c) {
  const std::string_view name = trimAscii(c.appName);
  if (!name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos) {
    return std::string(name);
  }
  return "dravok";
}

std::string appURL(const Config& c) {
  const std::string_view url = trimAscii(c.appURL);
  if (url.starts_with("https://") || url.starts_with("http://localhost")) {
    return std::string(url);
  }
  std::string base = c.origins.empty() ? std::string() : c.origins.front();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/acilis?uygulama=masaustu";
}

}  // namespace dravok::core
