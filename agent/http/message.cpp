#include "agent/http/message.h"

#include "common/text/ascii.h"

namespace dravok::http {

namespace {
template <class List>
const std::string* find(const List& list, std::string_view name) {
  for (const auto& [k, v] : list) {
    if (equalsIgnoreAsciiCase(k, name)) return &v;
  }
  return nullptr;
}
}  // namespace

std::string Request::header(std::string_view name) const {
  const std::string* v = find(headers, name);
  return v ? *v : std::string();
}

void Reply::setHeader(const std::string& name, const std::string& value) {
  for (auto& [k, v] : headers) {
    if (equalsIgnoreAsciiCase(k, name)) {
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
