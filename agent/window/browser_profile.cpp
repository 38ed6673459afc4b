#include "agent/window/browser_profile.h"

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string_view>
#include <system_error>

#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/text/ascii.h"

namespace dravok::window {

namespace json = boost::json;

namespace {

// The content-settings path of the permission to reach this computer's own addresses.
constexpr std::string_view kPath[] = {"profile", "content_settings", "exceptions",
                                      "loopback_network"};
constexpr std::int64_t kAllow = 1;

// A preferences file is well under this; a bigger one is not a browser's and is left alone.
constexpr std::uintmax_t kMaxPreferencesSize = 64u << 20;
// The browser's own JSON reader refuses deeper nesting.
constexpr unsigned kMaxDepth = 200;

// Letters, digits and inner hyphens per label: a host name or an IPv4 address, never a
// wildcard or other pattern syntax of the browser's.
const std::regex kSecureOrigin(
    R"(https://([a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*)(?::([1-9][0-9]{0,4}))?)",
    std::regex::ECMAScript);

std::optional<std::string> grantPattern(std::string_view origin) {
  std::string o = toAsciiLower(origin);
  while (!o.empty() && o.back() == '/') o.pop_back();
  std::smatch m;
  if (!std::regex_match(o, m, kSecureOrigin)) return std::nullopt;
  std::string port = "443";
  if (m[2].matched) {
    const int n = std::stoi(m[2].str());
    // A browser leaves the default port out of the origin it sends, so ":443" never matches.
    if (n > 65535 || n == 443) return std::nullopt;
    port = m[2].str();
  }
  return "https://" + m[1].str() + ":" + port + ",*";
}

bool isAllowed(const json::value* entry) {
  if (entry == nullptr || !entry->is_object()) return false;
  const json::value* setting = entry->as_object().if_contains("setting");
  if (setting == nullptr) return false;
  return (setting->is_int64() && setting->get_int64() == kAllow) ||
         (setting->is_uint64() && setting->get_uint64() == static_cast<std::uint64_t>(kAllow));
}

// The object under `key`, made one when it is missing or not an object (the browser ignores a
// value of the wrong type there anyway).
json::object& objectAt(json::object& parent, std::string_view key, bool& changed) {
  json::value& v = parent[key];
  if (!v.is_object()) {
    v = json::object();
    changed = true;
  }
  return v.as_object();
}

std::optional<json::object> parseObject(std::string_view text) {
  // A byte-order mark (an editor's) does not stop the browser from reading the file.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  json::parse_options options;
  options.max_depth = kMaxDepth;
  std::error_code ec;
  json::value v = json::parse(text, ec, {}, options);
  if (ec || !v.is_object()) return std::nullopt;
  return std::move(v.as_object());
}

Error fileError(const std::string& what, const std::error_code& ec) {
  return Error{what + ": " + ec.message()};
}

// nullopt when there is no file; an error when there is one that cannot be read whole.
Result<std::optional<std::string>> readPreferences(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    return std::optional<std::string>();
  }
  if (ec) return fileError("tarayıcı ayar dosyası okunamadı", ec);
  if (!std::filesystem::is_regular_file(status)) {
    return Error{"tarayıcı ayar dosyası bir dosya değil"};
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fileError("tarayıcı ayar dosyası okunamadı", ec);
  if (size > kMaxPreferencesSize) return Error{"tarayıcı ayar dosyası çok büyük"};
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(text.size())) {
    return Error{"tarayıcı ayar dosyası okunamadı"};
  }
  return std::optional<std::string>(std::move(text));
}

Status writeReplacing(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  temporary += ".yeni";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return Error{"tarayıcı ayar dosyası yazılamadı"};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fileError("tarayıcı ayar dosyası yazılamadı", ec);
  }
  return {};
}

}  // namespace

std::vector<std::string> loopbackGrantPatterns(const std::vector<std::string>& origins) {
  std::vector<std::string> patterns;
  for (const auto& origin : origins) {
    auto pattern = grantPattern(origin);
    if (!pattern) continue;
    if (std::find(patterns.begin(), patterns.end(), *pattern) == patterns.end()) {
      patterns.push_back(std::move(*pattern));
    }
  }
  return patterns;
}

MergedPreferences mergeLoopbackGrants(const std::optional<std::string>& existing,
                                      const std::vector<std::string>& patterns) {
  MergedPreferences merged;
  json::object root;
  if (existing) {
    if (auto parsed = parseObject(*existing)) {
      root = std::move(*parsed);
    } else {
      merged.wasMalformed = true;
    }
  }
  merged.changed = !existing || merged.wasMalformed;

  json::object* grants = &root;
  for (std::string_view key : kPath) grants = &objectAt(*grants, key, merged.changed);
  for (const auto& pattern : patterns) {
    if (isAllowed(grants->if_contains(pattern))) continue;
    (*grants)[pattern] = json::object{{"setting", kAllow}};
    merged.changed = true;
  }
  merged.text = json::serialize(root);
  return merged;
}

Status prepareBrowserProfile(const std::string& profileDir,
                             const std::vector<std::string>& origins) {
  const std::vector<std::string> patterns = loopbackGrantPatterns(origins);
  if (patterns.empty()) return {};

  const std::filesystem::path folder = fsPath(joinPath(profileDir, "Default"));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fileError("tarayıcı profil klasörü oluşturulamadı", ec);

  const std::filesystem::path path = folder / "Preferences";
  auto existing = readPreferences(path);
  if (!existing) return existing.error();
  const MergedPreferences merged = mergeLoopbackGrants(*existing, patterns);
  if (!merged.changed) return {};
  if (merged.wasMalformed) {
    std::filesystem::path kept = path;
    kept += ".bad";
    std::filesystem::rename(path, kept, ec);
    if (ec) return fileError("bozuk tarayıcı ayar dosyası kenara alınamadı", ec);
  }
  return writeReplacing(path, merged.text);
}

}  // namespace dravok::window
