#pragma once
// Wide texts that Windows hands back through a pointer.

#include <cstddef>
#include <string>

namespace dravok {

inline constexpr std::size_t kMaxPointedText = 1024;

// The UTF-16 text up to its NUL, at most 1024 units, as UTF-8; a lone surrogate becomes U+FFFD
// and a null pointer the empty text.
std::string utf16PtrToString(const char16_t* p);

#ifdef _WIN32
inline std::string utf16PtrToString(const wchar_t* p) {
  return utf16PtrToString(reinterpret_cast<const char16_t*>(p));
}
#endif

}  // namespace dravok
