/*
 * Reads the update settings field by field over a set of defaults, so one bad value costs only
 * itself. Whatever is refused is reported through the skipped callback and the default stays in
 * place; values that are absent or null keep it silently. The feed address must pass
 * usableFeedUrl, and the numbers go through one shared range check.
 */
#include "agent/core/update_setting.h"

#include "common/text/ascii.h"

namespace dravok::core {

namespace {

bool hasControlOrSpace(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes of 0x80 and above are negative and would pass for control bytes,
    // so the comparison is made unsigned.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// The number at key when it is one within [least, ∞) (more than least when strictlyAbove);
// nothing when it is left out or null, and `bad` is set for one of another kind.
std::optional<double> number(const boost::json::object& update, std::string_view key, double least,
                             bool strictlyAbove, bool& bad) {
  const boost::json::value* v = update.if_contains(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_number()) {
    bad = true;
    return std::nullopt;
  }
  const double n = v->to_number<double>();
  // Written as a negation so that NaN, which fails every comparison, is refused too. The upper
  // limit of 1e6 holds for all the numbers.
  if (!(strictlyAbove ? n > least : n >= least) || n > 1e6) {
    bad = true;
    return std::nullopt;
  }
  return n;
}

}  // namespace

bool usableFeedUrl(std::string_view url) {
  if (hasControlOrSpace(url)) return false;
  std::string_view rest;
  bool secure = false;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
    secure = true;
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  const std::size_t colon = authority.rfind(':');
  // Without a colon, rfind gives npos and substr takes the whole authority as host.
  const std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
  }
  if (host.empty()) return false;
  if (secure) return true;
  return host == "127.0.0.1" || equalsIgnoreAsciiCase(host, "localhost");
}

UpdateSetting readUpdateSetting(const boost::json::value& file, std::string_view defaultUrl,
                                const std::function<void(std::string_view)>& skipped) {
  UpdateSetting setting;
  setting.url = std::string(defaultUrl);
  const boost::json::object* settings = file.if_object();
  const boost::json::value* given = settings ? settings->if_contains("update") : nullptr;
  if (given == nullptr || given->is_null()) return setting;
  const boost::json::object* update = given->if_object();
  if (update == nullptr) {
    skipped("update bir nesne değil");
    return setting;
  }
  if (const boost::json::value* url = update->if_contains("url"); url && !url->is_null()) {
    const std::string text = url->is_string() ? std::string(trimAscii(url->get_string())) : "";
    // Empty text, also what blanks trim down to, is accepted and replaces the default; the type is
    // tested again because a non-string leaves text empty as well.
    if (url->is_string() && (text.empty() || usableFeedUrl(text))) {
      setting.url = text;
    } else {
      skipped(
          "\"url\" https:// ile ya da bu bilgisayar için http://127.0.0.1 veya "
          "http://localhost ile başlayan bir adres olmalı: " +
          (url->is_string() ? text : std::string("metin değil")));
    }
  }
  // With strictlyAbove, a check_hours of 0 is refused, while 0 is accepted for the two minute
  // settings. A new row also needs its own assignment in the loop below.
  const struct {
    std::string_view key;
    double least;
    bool strictlyAbove;
    const char* words;
  } numbers[] = {
      {"check_hours", 0, true, "sıfırdan büyük bir sayı"},
      {"idle_minutes", 0, false, "sıfır ya da daha büyük bir sayı"},
      {"first_check_minutes", 0, false, "sıfır ya da daha büyük bir sayı"},
  };
  for (const auto& n : numbers) {
    bool bad = false;
    const std::optional<double> value = number(*update, n.key, n.least, n.strictlyAbove, bad);
    // A refused number is told once and comes back as nullopt, so the next line leaves its default
    // alone.
    if (bad) skipped("\"" + std::string(n.key) + "\" " + n.words + " olmalı");
    if (!value) continue;
    if (n.key == "check_hours") setting.checkHours = *value;
    if (n.key == "idle_minutes") setting.idleMinutes = *value;
    if (n.key == "first_check_minutes") setting.firstCheckMinutes = *value;
  }
  return setting;
}

}  // namespace dravok::core
