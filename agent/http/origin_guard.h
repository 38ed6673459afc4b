#pragma once
// The origin guard that every request passes on its head, after the Host check.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/http/message.h"

namespace dravok::http {

// Whether a browser page of this origin may call the agent: one of `origins` (letter case and
// trailing slashes aside), or http://localhost or http://127.0.0.1 with an optional port.
bool allowedOrigin(const std::string& origin, const std::vector<std::string>& origins);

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
