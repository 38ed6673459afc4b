#pragma once
// Why a settings file was not taken, told so that the technician who edited it by hand finds
// the place: the first thing wrong in it and where its reading stopped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dravok::core {

struct SettingsProblem {
  std::string reason;  // Turkish, such as "beklenmeyen “]”"
  // Where the reading stopped, counted from 1 (characters, not bytes, within the line); 0 when
  // no place in the file is to blame (a list that is missing).
  std::size_t line = 0;
  std::size_t column = 0;
};

// The first reason why `text` (the file without its byte-order mark) does not give settings
// that can be used: a JSON error, a value of the wrong type for "origins", "app_name" or
// "app_url" (keys matched without regard to letter case), or no origin at all. Nothing when the
// file gives settings.
std::optional<SettingsProblem> settingsProblem(std::string_view text);

// "ayarlar.json kullanılmadı (satır 3, sütun 14: beklenmeyen “]”); varsayılan ayarlar geçerli".
std::string settingsProblemText(const SettingsProblem& problem);

}  // namespace dravok::core
