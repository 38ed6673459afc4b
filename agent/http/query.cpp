#include "agent/http/query.h"

#include <boost/url/params_view.hpp>
#include <boost/url/parse_query.hpp>

namespace dravok::http {

std::optional<std::string> queryValue(const Request& request, std::string_view name) {
  auto parsed = boost::urls::parse_query(request.query);
  if (!parsed) return std::nullopt;
  boost::urls::encoding_opts options;
  options.space_as_plus = true;
  const boost::urls::params_view params(*parsed, options);
  for (const auto& param : params) {
    if (param.key == name) return param.has_value ? param.value : std::string();
  }
  return std::nullopt;
}

}  // namespace dravok::http
