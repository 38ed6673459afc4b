#include "common/text/utf16_ptr.h"

#include "common/text/utf.h"

namespace dravok {

std::string utf16PtrToString(const char16_t* p) {
  if (p == nullptr) return {};
  std::size_t n = 0;
  while (n < kMaxPointedText && p[n] != 0) ++n;
  return utf16ToUtf8(std::u16string_view(p, n));
}

}  // namespace dravok
