#pragma once
// The settings record, read once at start from ayarlar.json in the application folder.

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/settings_check.h"
#include "agent/core/update_setting.h"
#include "common/json/json_codec.h"

namespace dravok::core {

// A receipt printer reached straight over the network, as "network_printers" lists it.
struct NetworkPrinterSetting {
  std::string name;     // the name the web application prints to
  std::string address;  // "host:port" or "host"; the print area reads it
  // "drawer_open_when" as written ("high" or "low"; a value that is no text as its JSON); none
  // when left out.
  std::optional<std::string> drawerOpenWhen = {};
};

// A receipt printer on a serial port, as "serial_printers" lists it: the line settings as the
// file gives them (0 or "" where it gives none); the print area reads them.
struct SerialPrinterSetting {
  std::string name = {};  // the name the web application prints to
  std::string port = {};  // such as "COM4"
  std::int64_t baud = 0;
  std::int64_t bits = 0;
  std::string parity = {};
  std::int64_t stop = 0;
  std::string flow = {};                           // the line's flow control by name; "" for none
  std::optional<std::string> drawerOpenWhen = {};  // as a network printer's
};

struct Config {
  std::vector<std::string> origins;  // web origins allowed to call the agent; never empty
  std::string appName;               // as written in the file; see appName() for the usable one
  std::string appURL;                // as written in the file; see appURL() for the usable one
  // Its entries that are objects with a name and an address text; read apart from the rest, so
  // that an entry of another shape is skipped (and logged) without the other settings.
  std::vector<NetworkPrinterSetting> networkPrinters = {};
  // Read the same way: objects with a name and a port text, and numbers and texts where the
  // line settings go.
  std::vector<SerialPrinterSetting> serialPrinters = {};
  // Set when the file was there but not taken (the defaults are in force): why, and where.
  std::optional<SettingsProblem> notTaken = std::nullopt;
  // "update", read apart the same way; no feed (no checks) unless it or the build names one.
  UpdateSetting update = {};
};

// The record as built in: the web application's public site over HTTPS, bare and with "www.".
Config defaultConfig();

// The process-wide record: defaults until loadConfig replaces it, then only read.
const Config& config();

// Reads the settings file; writes the defaults there when it does not exist. Never fails: a file
// that cannot be read or decoded, or names no origin, leaves the defaults in force untouched,
// with `notTaken` saying why.
void loadConfig(const std::string& path);

// The "network_printers" of a settings file's JSON, each entry that is no object with a
// non-empty "name" and an "address" text skipped and told to `skipped` ("#2: ...").
std::vector<NetworkPrinterSetting> readNetworkPrinters(
    const boost::json::value& file, const std::function<void(std::string_view)>& skipped);

// The "serial_printers" of a settings file's JSON, each entry that is no object with a non-empty
// "name" and a "port" text, or has a line setting of another type ("baud", "bits" and "stop"
// whole numbers, "parity" and "flow" texts; each may be left out or null), skipped and told to
// `skipped`.
std::vector<SerialPrinterSetting> readSerialPrinters(
    const boost::json::value& file, const std::function<void(std::string_view)>& skipped);

// The settings file's text for a record: two-space indent, empty names left out, no final
// line feed.
std::string encodeConfigFile(const Config& c);

// Trimmed appName when it is usable as a file name, else "dravok".
std::string appName(const Config& c = config());
// Trimmed appURL when it starts with https:// or http://localhost, else the first origin's
// opening page.
std::string appURL(const Config& c = config());

}  // namespace dravok::core

template <>
struct dravok::JsonRecord<dravok::core::Config> {
  static constexpr auto fields =
      std::make_tuple(jsonField("origins", &core::Config::origins),
                      jsonField("app_name", &core::Config::appName, true),
                      jsonField("app_url", &core::Config::appURL, true));
};
