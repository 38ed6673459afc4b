#pragma once
// Secrets taken out of what a support bundle carries, each replaced by "***": any card number
// (a run of 13 to 19 digits that passes Luhn's check, wherever it stands in the text); in logs
// and journals the value of any field whose name holds "password", "pwd", "şifre", "secret" or
// "token" (the register's cashier password among them); in the settings the value of any field
// whose name holds one of those or "key".

#include <string>
#include <string_view>

namespace dravok::core::support {

inline constexpr std::string_view kHidden = "***";

// Whether a settings field of this name holds a secret (letter case aside).
bool secretName(std::string_view name);

// A log's or a journal's text with its card numbers and its secret fields (as JSON writes them,
// "name": "value", or as name=value) hidden.
std::string redactText(std::string_view text);

// A settings file with the value of every secret field hidden, and its other texts as
// redactText leaves them; a file that is not JSON is redacted as text.
std::string redactSettings(std::string_view json);

}  // namespace dravok::core::support
