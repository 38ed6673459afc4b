/*
 * Checks the conversion of a NUL-terminated UTF-16 pointer to UTF-8: null gives an empty string,
 * lone surrogates become U+FFFD, and reading stops after 1024 units.
 */
#include "common/text/utf16_ptr.h"

#include <gtest/gtest.h>

namespace dravok {
namespace {

TEST(Utf16PtrToString, Cases) {
  EXPECT_EQ(utf16PtrToString(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(utf16PtrToString(u""), "");
  EXPECT_EQ(utf16PtrToString(u"Kasa €"), "Kasa €");
  EXPECT_EQ(utf16PtrToString(u"a\xD800z"), "a\uFFFDz");
  EXPECT_EQ(utf16PtrToString(u"\xDC00"), "\uFFFD");
  EXPECT_EQ(utf16PtrToString(u"\U0001F600"), "\U0001F600");
  const std::u16string exact(1024, u'x');
  EXPECT_EQ(utf16PtrToString(exact.c_str()), std::string(1024, 'x'));
  // A pair cut at the limit leaves a lone high surrogate.
  std::u16string cut(1023, u'x');
  // The high surrogate is unit 1024 and the low one unit 1025, so the limit falls between them and
  // the tail is dropped.
  cut += u"\U0001F600tail";
  EXPECT_EQ(utf16PtrToString(cut.c_str()), std::string(1023, 'x') + "\uFFFD");
}

}  // namespace
}  // namespace dravok
