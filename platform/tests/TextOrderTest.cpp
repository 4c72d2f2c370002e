/*
 * Checks the step from text as typed to text as drawn from left to right. UTF-8 is decoded to code
 * points, ToVisualOrder reorders and joins them, and its logical array leads from each drawn
 * character back to the typed one. TypedLetters goes the other way for joined Arabic forms.
 * Malformed bytes and very long texts have rules of their own.
 */
#include "platform/TextOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::platform {
namespace {

std::string Utf8(const std::u32string& text)
{
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// Runs the whole path, from bytes to code points to drawn order and back to bytes, so the cases
// can be written as plain strings.
std::string Visual(const std::string& logical) { return Utf8(ToVisualOrder(DecodeUtf8Text(logical)).text); }

TEST(TextOrder, TextsReadInTheirOrderFromLeftToRight)
{
  // A line takes its direction from its first strong letter. With Hebrew first, "(2)" moves to the
  // left end; reversing alone would draw its brackets as ")2(", so each is swapped for its mirror
  // image.
  const struct {
    const char* logical;
    const char* visual;
    const char* what;
  } cases[] = {
    {"Lead vocal 2", "Lead vocal 2", "Latin stays as it is"},
    {"\u05E9\u05D9\u05E8\u05D4 \u05E8\u05D0\u05E9\u05D9\u05EA", "\u05EA\u05D9\u05E9\u05D0\u05E8 \u05D4\u05E8\u05D9\u05E9",
     "Hebrew from its right end"},
    {"Take 2 \u05E9\u05D9\u05E8\u05D4", "Take 2 \u05D4\u05E8\u05D9\u05E9", "Latin first keeps the line left to right"},
    {"\u05E9\u05D9\u05E8\u05D4 12 Mix", "Mix 12 \u05D4\u05E8\u05D9\u05E9", "Hebrew first: the line runs from the right"},
    {"\u05E9\u05D9\u05E8\u05D4 (2)", "(2) \u05D4\u05E8\u05D9\u05E9", "brackets mirrored, numbers left to right"},
    {"\u0628\u0627\u0628", "\uFE8F\uFE8E\uFE91", "Arabic joined: from the left the isolated beh, the final alef, the initial beh"},
    {"\u0644\u0627", "\uFEFB", "lam and alef as one ligature"},
    {"\u03B4\u03B9\u03C0\u03BB\u03CC", "\u03B4\u03B9\u03C0\u03BB\u03CC", "Greek stays"},
    {"a \u05D0\n\u05D1 b", "a \u05D0\nb \u05D1", "each line a paragraph with its own direction"},
    {"a\u200F\u05D0", "a\u05D0", "bidi marks left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Visual(c.logical), c.visual);
  }
}

TEST(TextOrder, EachDrawnCharacterNamesItsLogicalOne)
{
  // "ab " then two Hebrew letters: the Hebrew pair is drawn last letter first.
  const VisualText v = ToVisualOrder(U"ab \u05D0\u05D1");
  EXPECT_EQ(v.text, U"ab \u05D1\u05D0");
  // Drawn position 3 holds the letter typed at index 4, and position 4 the one typed at 3.
  EXPECT_EQ(v.logical, (std::vector<size_t>{0, 1, 2, 4, 3}));
  // The ligature stands for one of its two letters; the other is not drawn.
  const VisualText lam = ToVisualOrder(U"\u0644\u0627 x");
  // The Arabic letters come first, so the line runs from the right and x is drawn at the left.
  EXPECT_EQ(lam.text, U"x \uFEFB");
  ASSERT_EQ(lam.logical.size(), 3u);
  EXPECT_LT(lam.logical.back(), 2u);
}

TEST(TextOrder, JoinedFormsNameTheLettersTyped)
{
  EXPECT_EQ(TypedLetters(U'\uFE91'), U"\u0628");        // initial beh
  EXPECT_EQ(TypedLetters(U'\uFE8E'), U"\u0627");        // final alef
  EXPECT_EQ(TypedLetters(U'\uFEFB'), U"\u0644\u0627");  // lam with alef
  // Final and isolated forms give the same letters: the shape is dropped, the madda kept.
  EXPECT_EQ(TypedLetters(U'\uFEF6'), U"\u0644\u0622");  // lam with alef madda, final
  EXPECT_EQ(TypedLetters(U'\u05D0'), U"\u05D0");
  EXPECT_EQ(TypedLetters(U'a'), U"a");
}

TEST(TextOrder, BadBytesEndTheTextAndHugeTextsStayLogical)
{
  std::vector<size_t> offsets;
  // Decoding stops for good at C0 80, an overlong form, so the c after it is lost. The literal is
  // split because b and c would otherwise be read as further hex digits.
  EXPECT_EQ(DecodeUtf8Text("a\xD7\x90" "b\xC0\x80" "c", &offsets), U"a\u05D0b");
  // Byte offsets, one per character: the Hebrew letter takes bytes 1 and 2, so b starts at 3.
  EXPECT_EQ(offsets, (std::vector<size_t>{0, 1, 3}));
  EXPECT_EQ(DecodeUtf8Text("\xED\xA0\x80"), U"");          // a surrogate
  EXPECT_EQ(DecodeUtf8Text("x\xF0\x9F\x98"), U"x");        // cut short
  EXPECT_EQ(DecodeUtf8Text("\xF0\x9F\x98\x80"), U"\U0001F600");
  // All Hebrew, so reordering would show: index 1 would then name the last letter but one instead
  // of itself.
  const std::u32string huge((size_t(1) << 20) + 1, U'\u05D0');
  const VisualText v = ToVisualOrder(huge);
  EXPECT_EQ(v.text.size(), huge.size());
  EXPECT_EQ(v.logical[1], 1u);
  EXPECT_TRUE(ToVisualOrder(U"").text.empty());
}

}  // namespace
}  // namespace kv::platform
