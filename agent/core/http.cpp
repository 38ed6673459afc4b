#include "agent/core/http.h"

namespace dravok::http {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

namespace {
template <class List>
const std::string* find(const List& list, std::string_view name) {
  for (const auto& [k, v] : list) {
    if (equalsIgnoreCase(k, name)) return &v;
  }
  return nullptr;
}
}  // namespace

std::string Request::header(std::string_view name) const {
  const std::string* v = find(headers, name);
  return v ? *v : std::string();
}
bool Request::hasHeader(std::string_view name) const {
  return find(headers, name) != nullptr;
}

void Reply::setHeader(const std::string& name, const std::string& value) {
  for (auto& [k, v] : headers) {
    if (equalsIgnoreCase(k, name)) {
      v = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}
std::string Reply::header(std::string_view name) const {
  const std::string* v = find(headers, name);
  return v ? *v : std::string();
}
bool Reply::hasHeader(std::string_view name) const {
  return find(headers, name) != nullptr;
}

}  // namespace dravok::http
