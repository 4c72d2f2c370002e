// Texts through the kit's layout: drawing order, and the face of each run.
#include <algorithm>
#include <string>

#include "TestEditor.h"
#include "kit/graphics/NanoVGText.h"
#include "kit/graphics/TextRuns.h"

namespace iplug::igraphics::test {
namespace {

class TextRunsLayout : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    Open(64, 32, 1.f, [](IGraphics* g) { g->LoadFont("Saira", "Saira-Medium.ttf"); });
    mFont = nvgFindFont(G().GetDrawContext(), "Saira");
    ASSERT_GE(mFont, 0);
  }

  // "P:" for a run in the product's face, "S:" in a system face, then its text in drawing order; runs joined by "|".
  std::string Runs(const std::string& text, bool* plain = nullptr)
  {
    const auto layout = LayOutTextRuns(G().GetDrawContext(), mFont, text.data(), text.data() + text.size());
    if (plain) *plain = layout->plain;
    std::string out;
    for (const TextRun& run : layout->runs) {
      if (!out.empty()) out += "|";
      out += (run.font == mFont ? "P:" : "S:") + run.text;
    }
    return out;
  }

  int mFont = -1;
};

TEST_F(TextRunsLayout, RunsAreInDrawingOrderAndOfOneFacePerScript)
{
  const struct {
    const char* text;
    const char* runs;
    const char* what;
  } cases[] = {
    {"Caf\u00E9 Cr\u00E8me", "P:Caf\u00E9 Cr\u00E8me", "Latin the face has"},
    {"\u05E9\u05D9\u05E8\u05D4 \u05E8\u05D0\u05E9\u05D9\u05EA",
     "S:\u05EA\u05D9\u05E9\u05D0\u05E8|P: |S:\u05D4\u05E8\u05D9\u05E9", "Hebrew, read from the right"},
    {"Take 2 \u05E9\u05D9\u05E8\u05D4", "P:Take 2 |S:\u05D4\u05E8\u05D9\u05E9", "Latin, number, Hebrew"},
    {"\u05E9\u05D9\u05E8\u05D4 12 Mix", "P:Mix 12 |S:\u05D4\u05E8\u05D9\u05E9",
     "Hebrew first: the line runs from the right, the number in the product's face"},
    {"\u05E9\u05B8\u05C1\u05D9\u05E8", "S:\u05E8\u05D9\u05E9\u05B8\u05C1", "points go with their letter"},
    {"\u0628\u0627\u0628", "S:\uFE8F\uFE8E\uFE91", "Arabic joined"},
    {"Bass \u03B4\u03B9\u03C0\u03BB\u03CC \u03C0\u03B9", "P:Bass |S:\u03B4\u03B9\u03C0\u03BB\u03CC|P: |S:\u03C0\u03B9",
     "a Greek word all in one face, its pi too"},
    {"Mix \u2713 Bus", "P:Mix |S:\u2713|P: Bus", "a sign the face lacks leaves the letters around it alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Runs(c.text), c.runs);
  }
  // The Greek case is the one that went wrong: the product's face has pi, not the other Greek letters.
  EXPECT_TRUE(FaceHasGlyph(G().GetDrawContext(), mFont, 0x3C0, false));
  EXPECT_FALSE(FaceHasGlyph(G().GetDrawContext(), mFont, 0x3B4, false));
}

TEST_F(TextRunsLayout, OnlyTextsNanoVGGetsWrongAreLaidOut)
{
  bool plain = false;
  Runs("Caf\u00E9", &plain);
  EXPECT_TRUE(plain);
  Runs("\u05D0", &plain);
  EXPECT_FALSE(plain);
  Runs("\u0412", &plain);  // Cyrillic the face lacks
  EXPECT_FALSE(plain);
}

// A caret stands at the edge where its character begins as drawn: the right edge in a right-to-left run.
TEST_F(TextRunsLayout, CaretsStandWhereTheirCharacterBeginsAsDrawn)
{
  NVGcontext* vg = G().GetDrawContext();
  nvgFontFaceId(vg, mFont);
  nvgFontSize(vg, 20.f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  const std::string hebrew = "\u05E9\u05D9\u05E8\u05D4";
  const auto caret = [&](const std::string& text, size_t at) {
    return CaretX(vg, 10.f, text.data(), text.data() + text.size(), text.data() + at);
  };
  const float width = nvgTextBounds(vg, 0.f, 0.f, hebrew.c_str(), nullptr, nullptr);
  EXPECT_NEAR(caret(hebrew, 0), 10.f + width, 0.5f) << "the start of a Hebrew text is its right end";
  EXPECT_NEAR(caret(hebrew, hebrew.size()), 10.f, 0.5f) << "its end the left";
  EXPECT_GT(caret(hebrew, 2), caret(hebrew, 4));  // each letter further left
  const std::string mixed = "ab " + hebrew;
  const float latin = nvgTextBounds(vg, 0.f, 0.f, "ab ", nullptr, nullptr);
  EXPECT_NEAR(caret(mixed, 0), 10.f, 0.5f);
  EXPECT_NEAR(caret(mixed, 3), 10.f + nvgTextBounds(vg, 0.f, 0.f, mixed.c_str(), nullptr, nullptr), 0.5f);
  EXPECT_NEAR(caret(mixed, mixed.size()), 10.f + latin, 0.5f) << "after the Hebrew word, at its left end";
}

// Rows break in typed order, each as wide as its glyphs as drawn; a line break ends a row.
TEST_F(TextRunsLayout, RowsOfRightToLeftTextBreakInTypedOrder)
{
  NVGcontext* vg = G().GetDrawContext();
  nvgFontFaceId(vg, mFont);
  nvgFontSize(vg, 20.f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  const std::string first = "\u05E9\u05D9\u05E8\u05D4", second = "\u05E8\u05D0\u05E9\u05D9\u05EA";
  const float firstWidth = nvgTextBounds(vg, 0.f, 0.f, first.c_str(), nullptr, nullptr);
  const float secondWidth = nvgTextBounds(vg, 0.f, 0.f, second.c_str(), nullptr, nullptr);
  const float wrap = std::max(firstWidth, secondWidth) + 2.f;
  const std::string text = first + " " + second + " " + first + "\nab";
  NVGtextRow rows[8];
  const int n = nvgTextBreakLines(vg, text.c_str(), nullptr, wrap, rows, 8);
  ASSERT_EQ(n, 4);
  const char* expected[] = {first.c_str(), second.c_str(), first.c_str(), "ab"};
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(rows[i].start, rows[i].end), expected[i]);
    EXPECT_NEAR(rows[i].width, nvgTextBounds(vg, 0.f, 0.f, expected[i], nullptr, nullptr), 0.5f);
  }
  EXPECT_EQ(nvgTextBreakLines(vg, text.c_str(), nullptr, wrap, rows, 2), 2);
  EXPECT_EQ(rows[1].next, text.c_str() + first.size() + 1 + second.size() + 1);  // the third word
  float bounds[4] = {};
  nvgTextBoxBounds(vg, 0.f, 0.f, wrap, text.c_str(), nullptr, bounds);
  float lineHeight = 0.f;
  nvgTextMetrics(vg, nullptr, nullptr, &lineHeight);
  EXPECT_NEAR(bounds[3] - bounds[1], 4.f * lineHeight, 1.f);
  EXPECT_LE(bounds[2] - bounds[0], wrap);
}

TEST_F(TextRunsLayout, BadBytesEndTheTextSafely)
{
  EXPECT_EQ(Runs("\u05D0\u05D1\xFF\u05D2"), "S:\u05D1\u05D0");
  EXPECT_EQ(Runs(std::string("\xD7", 1)), "");
  const std::string huge(300000, 'a');
  EXPECT_EQ(Runs(huge + "\u05D0").size(), huge.size() + 2 + 2 + 1 + 2);
}

}  // namespace
}  // namespace iplug::igraphics::test
