#pragma once
// The settings record, read once at start from ayarlar.json in the application folder.

#include <string>
#include <vector>

#include "common/json_codec.h"

namespace dravok {

struct Config {
  std::vector<std::string> Origins;
  std::string AppName;
  std::string AppURL;
};

// The record as built in: the web application's public site over HTTPS, bare and with "www.".
Config defaultConfig();

// The process-wide record: defaults until loadConfig replaces it, then only read.
const Config& config();

// Reads the settings file; writes the defaults there when it does not exist. Never fails: a file
// that cannot be read or decoded, or names no origin, leaves the defaults in force untouched.
void loadConfig(const std::string& path);

// The settings file's text for a record: two-space indent, empty names left out, no final
// line feed.
std::string encodeConfigFile(const Config& c);

// Trimmed AppName when it is usable as a file name, else "dravok".
std::string appName(const Config& c = config());
// Trimmed AppURL when it starts with https:// or http://localhost, else the first origin's
// opening page.
std::string appURL(const Config& c = config());

}  // namespace dravok

template <>
struct dravok::json::Record<dravok::Config> {
  static constexpr auto fields =
      std::make_tuple(field("origins", &Config::Origins), field("app_name", &Config::AppName, true),
                      field("app_url", &Config::AppURL, true));
};
