#pragma once
// Request values read as text, as the bridge reads every setting: texts as they are, numbers in
// their plain culture-independent form.

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dravok::kopru {

namespace bj = boost::json;

// The value as text; objects and lists as compact JSON.
std::string valueText(const bj::value& v);

// The key's value as text; nullopt when the key is missing or null.
std::optional<std::string> findText(const bj::object& request, std::string_view key);

// The key's value as text, or the default when the key is missing or null.
std::string textOr(const bj::object& request, std::string_view key, std::string_view def);

}  // namespace dravok::kopru
