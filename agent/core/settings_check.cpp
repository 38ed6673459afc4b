#include "agent/core/settings_check.h"

#include <boost/json.hpp>

#include "common/json/json_codec.h"
#include "common/text/ascii.h"
#include "common/text/utf.h"

namespace dravok::core {

namespace {

namespace bj = boost::json;

// What JSON counts as white space between its tokens.
bool jsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Line and column of the byte at `offset`, both from 1; a column counts characters.
SettingsProblem at(std::string_view text, std::size_t offset, std::string reason) {
  SettingsProblem problem{std::move(reason), 1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++problem.line;
      problem.column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++problem.column;
    }
  }
  // A character's continuation bytes belong to the column of its first byte.
  if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
    --problem.column;
  }
  return problem;
}

// What was found at `offset`: the character in quotes, or the byte's value when it is no
// printable character (a control, or a byte that starts no UTF-8 character).
std::string foundAt(std::string_view text, std::size_t offset) {
  std::size_t end = offset;
  const char32_t c = decodeUtf8(text, end);
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (c < 0x20 || c == 0x7F || (c == 0xFFFD && end == offset + 1 && byte >= 0x80)) {
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("bayt 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  return "“" + std::string(text.substr(offset, end - offset)) + "”";
}

// The JSON reader's own verdict: where it stopped in a text that is no JSON value.
std::optional<SettingsProblem> syntaxProblem(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return at(text, 0, "dosya UTF-16 olarak kaydedilmiş; UTF-8 olarak kaydedin");
  }
  bj::parse_options options;
  options.allow_invalid_utf8 = true;
  options.max_depth = kJsonMaxDepth;
  bj::stream_parser parser({}, options);
  bj::error_code ec;
  const std::size_t used = parser.write_some(text.data(), text.size(), ec);
  if (!ec && !parser.done()) parser.finish(ec);
  if (!ec) return std::nullopt;
  if (ec == bj::error::too_deep) return at(text, used, std::string(kJsonTooDeep));
  std::size_t stop = used;
  while (stop < text.size() && jsonSpace(text[stop])) ++stop;
  if (stop >= text.size()) return at(text, text.size(), "dosya yarıda bitiyor");
  return at(text, used, "beklenmeyen " + foundAt(text, used));
}

// Walks a text that is one valid JSON value, to find where each part of it lies.
class Walker {
 public:
  explicit Walker(std::string_view text) : text_(text) {}

  std::size_t offset() const { return i_; }
  char peek() {
    skipSpace();
    return i_ < text_.size() ? text_[i_] : '\0';
  }
  void take() { ++i_; }

  // The raw text of the value that starts here (its quotes and brackets included).
  std::string_view value() {
    skipSpace();
    const std::size_t start = i_;
    const char c = text_[i_];
    if (c == '"') {
      skipString();
    } else if (c == '{' || c == '[') {
      int depth = 0;
      do {
        if (text_[i_] == '"') {
          skipString();
          continue;
        }
        if (text_[i_] == '{' || text_[i_] == '[') ++depth;
        if (text_[i_] == '}' || text_[i_] == ']') --depth;
        ++i_;
      } while (depth > 0 && i_ < text_.size());
    } else {
      while (i_ < text_.size() &&
             std::string_view(",}] \t\r\n").find(text_[i_]) == std::string_view::npos) {
        ++i_;
      }
    }
    return text_.substr(start, i_ - start);
  }

 private:
  void skipSpace() {
    while (i_ < text_.size() && jsonSpace(text_[i_])) ++i_;
  }
  void skipString() {
    for (++i_; i_ < text_.size() && text_[i_] != '"'; ++i_) {
      if (text_[i_] == '\\') ++i_;
    }
    ++i_;
  }

  std::string_view text_;
  std::size_t i_ = 0;
};

enum class Setting { origins, appName, appUrl, other };

// The setting a key names, as the settings record matches its keys.
Setting settingOf(std::string_view rawKey) {
  auto key = parseJson(rawKey);
  if (!key || !key->is_string()) return Setting::other;
  const std::string_view name = key->get_string();
  if (equalsIgnoreAsciiCase(name, "origins")) return Setting::origins;
  if (equalsIgnoreAsciiCase(name, "app_name")) return Setting::appName;
  if (equalsIgnoreAsciiCase(name, "app_url")) return Setting::appUrl;
  return Setting::other;
}

bool isText(std::string_view value) {
  return value.starts_with('"') || value == "null";
}

}  // namespace

std::optional<SettingsProblem> settingsProblem(std::string_view text) {
  if (auto syntax = syntaxProblem(text)) return syntax;
  Walker walk(text);
  if (walk.peek() != '{') {
    return at(text, walk.offset(), "ayarlar bir JSON nesnesi ({ … }) olmalı");
  }
  walk.take();
  bool anyOrigin = false;
  std::optional<SettingsProblem> emptyOrigins;
  while (walk.peek() != '}') {
    const Setting setting = settingOf(walk.value());
    walk.peek();  // the colon
    walk.take();
    const char first = walk.peek();
    const std::size_t start = walk.offset();
    if (setting == Setting::origins && first == '[') {
      walk.take();
      bool empty = true;
      while (walk.peek() != ']') {
        const std::size_t element = walk.offset();
        if (!isText(walk.value())) {
          return at(text, element, "“origins” listesindeki her site metin olmalı");
        }
        empty = false;
        if (walk.peek() == ',') walk.take();
      }
      walk.take();
      // A later "origins" replaces an earlier one, as in the record.
      anyOrigin = !empty;
      emptyOrigins.reset();
      if (empty) emptyOrigins = at(text, start, "“origins” listesi boş");
    } else {
      const std::string_view value = walk.value();
      if (setting == Setting::origins && value != "null") {
        return at(text, start, "“origins” bir liste olmalı: [\"https://…\"]");
      }
      if ((setting == Setting::appName || setting == Setting::appUrl) && !isText(value)) {
        return at(text, start,
                  std::string(setting == Setting::appName ? "“app_name”" : "“app_url”") +
                      " metin olmalı");
      }
    }
    if (walk.peek() == ',') walk.take();
  }
  if (anyOrigin) return std::nullopt;
  if (emptyOrigins) return emptyOrigins;
  return SettingsProblem{"“origins” listesi yok", 0, 0};
}

std::string settingsProblemText(const SettingsProblem& problem) {
  std::string where;
  if (problem.line > 0) {
    where = "satır " + std::to_string(problem.line) + ", sütun " + std::to_string(problem.column) +
            ": ";
  }
  return "ayarlar.json kullanılmadı (" + where + problem.reason + "); varsayılan ayarlar geçerli";
}

}  // namespace dravok::core
