/*
 * Turns a parsed request head into a Request, or into none when its target cannot be used, which
 * headRead() answers with a 400. An absolute target is first cut down to its path and query. The
 * path is then percent-decoded, while the query stays as it was sent.
 */
#include "agent/http/serving/request_head.h"

#include "common/text/ascii.h"

namespace dravok::http::serving {

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two digits must follow: in "/a%4" the sign is at 2, and 2 + 2 reaches the size of 4.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::optional<Request> requestFromHead(std::string_view method, std::string_view target,
                                       HeaderFields headers, std::string remoteAddress) {
  Request request;
  request.method = std::string(method);
  request.target = std::string(target);
  request.remoteAddress = std::move(remoteAddress);
  if (target.starts_with("http://") || target.starts_with("https://")) {
    const auto hostStart = target.find("//") + 2;
    const auto pathStart = target.find('/', hostStart);
    target = pathStart == std::string_view::npos ? std::string_view("/") : target.substr(pathStart);
  }
  const auto q = target.find('?');
  // The split comes before decoding, so an encoded %3F stays part of the path.
  std::optional<std::string> path = percentDecode(target.substr(0, q));
  if (!path) return std::nullopt;
  request.path = std::move(*path);
  if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));
  // OPTIONS may ask about the whole server with the target "*".
  if (request.method != "OPTIONS" && !request.path.starts_with("/")) return std::nullopt;
  request.headers = std::move(headers);
  return request;
}

}  // namespace dravok::http::serving
