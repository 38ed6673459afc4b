#include "agent/print/utf16_ptr.h"

#include "common/utf.h"

namespace dravok {

std::string utf16PtrToString(const char16_t* p) {
  if (p == nullptr) return {};
  std::size_t n = 0;
  while (n < kMaxPointedText && p[n] != 0) ++n;
  return utf::fromUtf16(std::u16string_view(p, n));
}

}  // namespace dravok
