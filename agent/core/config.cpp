#include "agent/core/config.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "agent/core/config_defaults.h"
#include "common/platform.h"

namespace dravok {

namespace {
Config gConfig = defaultConfig();

std::string_view trimSpace(std::string_view s) {
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

enum class ReadOutcome { ok, missing, failed };

ReadOutcome readWhole(const std::string& path, std::string& out) {
  std::error_code ec;
  const auto p = fsPath(path);
  if (!std::filesystem::exists(p, ec)) return ec ? ReadOutcome::failed : ReadOutcome::missing;
  std::FILE* f = openFile(path, "rb");
  if (!f) return ReadOutcome::failed;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? ReadOutcome::failed : ReadOutcome::ok;
}
}  // namespace

Config defaultConfig() {
  const std::string host = kDefaultOriginHost;
  return Config{{"https://" + host, "https://www." + host}, "", ""};
}

const Config& config() {
  return gConfig;
}

std::string encodeConfigFile(const Config& c) {
  return json::indent(json::encode(c), "  ");
}

void loadConfig(const std::string& path) {
  std::string text;
  switch (readWhole(path, text)) {
    case ReadOutcome::missing: {
      const std::string body = encodeConfigFile(gConfig);
      if (std::FILE* f = openFile(path, "wb")) {
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
      }
      return;
    }
    case ReadOutcome::failed:
      return;
    case ReadOutcome::ok:
      break;
  }
  Config fresh;
  if (!json::decode(text, fresh) || fresh.Origins.empty()) return;
  gConfig = std::move(fresh);
}

std::string appName(const Config& c) {
  const std::string_view name = trimSpace(c.AppName);
  if (!name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos) {
    return std::string(name);
  }
  return "dravok";
}

std::string appURL(const Config& c) {
  const std::string_view url = trimSpace(c.AppURL);
  if (url.starts_with("https://") || url.starts_with("http://localhost")) {
    return std::string(url);
  }
  std::string base = c.Origins.empty() ? std::string() : c.Origins.front();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/acilis?uygulama=masaustu";
}

}  // namespace dravok
