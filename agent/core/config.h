#pragma once
// The settings record, read once at start from ayarlar.json in the application folder.

#include <string>
#include <vector>

#include "common/json/json_codec.h"

namespace dravok::core {

struct Config {
  std::vector<std::string> origins;  // web origins allowed to call the agent; never empty
  std::string appName;               // as written in the file; see appName() for the usable one
  std::string appURL;                // as written in the file; see appURL() for the usable one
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
