/*
 * Converts text between UTF-8 and UTF-16, checking that valid text survives both ways and that
 * broken input yields U+FFFD instead of failing.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/core/Utf16.h"

namespace iplug {
namespace {

TEST(Utf16, RoundTripsAndMendsBrokenInput)
{
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"Gain", u"Gain"},
      {"K\xc3\xb6ln \xe2\x82\xac", u"K\u00f6ln \u20ac"},
      {"\xf0\x9f\x8e\xb8", u"\U0001F3B8"},  // outside the BMP: a surrogate pair
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Utf8ToUtf16(k.utf8), k.utf16);
    EXPECT_EQ(Utf16ToUtf8(k.utf16), k.utf8);
  }
  // The literal is in two parts because the b would otherwise be read as another digit of the hex
  // escape.
  EXPECT_EQ(Utf8ToUtf16("a\xff" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD");     // overlong
  EXPECT_EQ(Utf8ToUtf16("x\xe2\x82"), u"x\uFFFD");   // cut short at the end
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"z"), "\xef\xbf\xbdz");  // lone surrogate
}

TEST(Utf16, FieldsStopAtTheTerminatorOrTheLimit)
{
  const char16_t unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(Utf16FieldToUtf8(unterminated, 3), "abc");
  // The limit of 8 is more than the six units of this literal, so only the terminator keeps the
  // read inside it.
  EXPECT_EQ(Utf16FieldToUtf8(u"ab\0cd", 8), "ab");
  EXPECT_EQ(Utf16FieldToUtf8(nullptr, 3), "");
}

}  // namespace
}  // namespace iplug
