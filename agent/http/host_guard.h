#pragma once
// The Host check that every request passes first, on its head. A page of another site whose
// name its owner points at 127.0.0.1 (DNS rebinding) calls the agent as its own origin, without
// an Origin header on GET; only the Host header still shows the foreign name.

#include <optional>
#include <string_view>

#include "agent/http/message.h"

namespace dravok::http {

// Whether a Host header names this computer's loopback: 127.0.0.1, localhost (in any letter
// case) or [::1], each alone or followed by ":" and a decimal port.
bool allowedHost(std::string_view host);

// The answer to a request that does not carry exactly one Host header, or whose Host is not
// allowed: 403 {"error":"Bu adres için izin yok: <host>","ok":false}, and nothing else runs.
// Nothing for a request that passes.
std::optional<Reply> refuseHost(const Request& request);

}  // namespace dravok::http
