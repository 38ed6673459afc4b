#pragma once
// The origin guard that every request passes on its head, after the Host check.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/http/message.h"

namespace dravok::http {

// Whether a browser page of this origin may call the agent: one of `origins` (letter case and
// trailing slashes aside) that a browser can send, or http://localhost or http://127.0.0.1 with
// an optional port.
bool allowedOrigin(const std::string& origin, const std::vector<std::string>& origins);

// Why an entry of the allow-list can never be the Origin a browser sends (no scheme, a path, a
// port the browser leaves out, letters it sends in their xn-- form, …), in Turkish; nothing for
// an entry that can match. Such an entry is ignored.
std::optional<std::string> originFault(std::string_view allowed);

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the guard makes of a request: a refused origin's 403 without cross-origin headers, or the
// 204 that answers every OPTIONS request, as `answer`; otherwise the cross-origin headers that
// the reply to an allowed origin carries (none without an Origin).
struct OriginCheck {
  std::optional<Reply> answer;
  Headers crossOrigin;
};
OriginCheck checkOrigin(const Request& request, const std::vector<std::string>& origins);
// The check's cross-origin headers (and its preflight's answer) allowing DELETE as well.
void allowDelete(OriginCheck& check);

}  // namespace dravok::http
