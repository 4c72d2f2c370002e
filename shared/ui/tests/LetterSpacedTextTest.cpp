// Letter-spaced text measured and drawn with a real font, one UTF-8 character at a time.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara::ui::test {
namespace {

constexpr float kFontSize = 24.f;

void UseFont(NVGcontext* vg)
{
  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, kFontSize);
  nvgFillColor(vg, nvgRGB(255, 255, 255));
}

// The advance without the font's rounding to whole pixels: measured at many times the size and scaled back.
float Advance(NVGcontext* vg, const char* character)
{
  constexpr float kTimes = 40.f;
  nvgFontSize(vg, kFontSize * kTimes);
  const float advance = nvgTextBounds(vg, 0.f, 0.f, character, nullptr, nullptr) / kTimes;
  nvgFontSize(vg, kFontSize);
  return advance;
}

class LetterSpacedTextTest : public UiTest {
protected:
  // Runs f with the font set, inside a frame of a 300 x 60 editor.
  void Measure(const std::function<void(NVGcontext*)>& f)
  {
    auto& ed = OpenDrawing(300, 60, 1.f, [&](NVGcontext* vg) {
      UseFont(vg);
      f(vg);
    });
    ASSERT_TRUE(ed.Render());
  }

  static int RightmostLitColumn(const OffscreenEditor& ed)
  {
    int right = -1;
    for (int y = 0; y < ed.Height(); ++y)
      for (int x = 0; x < ed.Width(); ++x)
        if (Lit(ed.PixelAt(x, y))) right = std::max(right, x);
    return right;
  }
};

struct WidthCase {
  const char* name;
  const char* text;
  float spacing;
  std::vector<const char*> characters;
};

TEST_F(LetterSpacedTextTest, WidthIsTheAdvancesOfTheCharactersPlusTheSpacingBetweenThem)
{
  const std::vector<WidthCase> cases = {
      {"empty", "", 3.f, {}},
      {"one character takes no spacing", "A", 5.f, {"A"}},
      {"three letters", "ABC", 2.f, {"A", "B", "C"}},
      {"two-byte character", "A\xC3\xBC", 3.f, {"A", "\xC3\xBC"}},                          // Aü
      {"three-byte characters", "\xE2\x88\x92" "1\xC2\xB7" "2", 1.5f, {"\xE2\x88\x92", "1", "\xC2\xB7", "2"}},  // −1·2
  };
  Measure([&](NVGcontext* vg) {
    EXPECT_GT(Advance(vg, "A"), 5.f) << "the font did not load";
    for (const auto& c : cases) {
      float expected = 0.f;
      for (const char* ch : c.characters) expected += Advance(vg, ch);
      if (c.characters.size() >= 2) expected += float(c.characters.size() - 1) * c.spacing;
      EXPECT_NEAR(LetterSpacedTextWidth(vg, c.text, c.spacing), expected, 0.06f) << c.name;
    }
    EXPECT_FLOAT_EQ(LetterSpacedTextWidth(vg, "ABC", 2.f), LetterSpacedTextWidth(vg, "ABC", 0.f) + 4.f);
    EXPECT_GT(Advance(vg, "\xC3\xBC"), 5.f);
    EXPECT_EQ(LetterSpacedTextWidth(vg, nullptr, 2.f), 0.f);
  });
}

TEST_F(LetterSpacedTextTest, ASequenceCutShortByTheEndOfTheTextIsNotReadPast)
{
  // Exactly sized heap copies, so reading past the terminator shows under AddressSanitizer.
  struct Case {
    const char* text;
    const char* complete;
  };
  const Case cases[] = {{"A\xC3", "A"}, {"AB\xE2\x88", "AB"}, {"\xF0\x9F\x98", ""}, {"\x80", ""}};
  Measure([&](NVGcontext* vg) {
    for (const auto& c : cases) {
      const size_t n = std::strlen(c.text) + 1;
      std::unique_ptr<char[]> text(new char[n]);
      std::memcpy(text.get(), c.text, n);
      const float expected = LetterSpacedTextWidth(vg, c.complete, 4.f);
      EXPECT_FLOAT_EQ(LetterSpacedTextWidth(vg, text.get(), 4.f), expected) << c.complete;
      EXPECT_FLOAT_EQ(DrawLetterSpacedText(vg, 10.f, 30.f, text.get(), 4.f, 2), expected) << c.complete;
    }
  });
}

TEST_F(LetterSpacedTextTest, CharactersAreDrawnOneByOneAdvancedByTheirAdvancePlusSpacing)
{
  const char* text = "A\xC3\xBC";  // Aü
  constexpr float x = 20.f, y = 30.f, spacing = 10.f;
  auto& spaced = OpenDrawing(200, 60, 1.f, [&](NVGcontext* vg) {
    UseFont(vg);
    DrawLetterSpacedText(vg, x, y, text, spacing, 0);
  });
  ASSERT_TRUE(spaced.Render());
  const std::vector<uint8_t> spacedPixels = spaced.Pixels();

  auto& plain = OpenDrawing(200, 60, 1.f, [&](NVGcontext* vg) {
    UseFont(vg);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgText(vg, x, y, "A", nullptr);
    nvgText(vg, x + Advance(vg, "A") + spacing, y, "\xC3\xBC", nullptr);
  });
  ASSERT_TRUE(plain.Render());
  EXPECT_GT(RightmostLitColumn(plain), int(x) + 10);
  EXPECT_EQ(spacedPixels, plain.Pixels());
}

// Hebrew, Arabic and a Greek word are drawn whole in their drawing order (joined, in one face), NanoVG spacing the
// letters; drawn one by one they read backwards and fall apart.
TEST_F(LetterSpacedTextTest, TextsInRunsAreDrawnWholeWithTheSpacing)
{
  constexpr float x = 20.f, y = 30.f, spacing = 3.f;
  for (const char* text : {"\u05E9\u05D9\u05E8\u05D4", "\u063A\u0646\u0627\u0621", "\u03B4\u03B9\u03C0\u03BB\u03CC"}) {
    SCOPED_TRACE(text);
    float width = 0.f, whole = 0.f;
    auto& spaced = OpenDrawing(200, 60, 1.f, [&](NVGcontext* vg) {
      UseFont(vg);
      width = DrawLetterSpacedText(vg, x, y, text, spacing, 0);
    });
    ASSERT_TRUE(spaced.Render());
    const std::vector<uint8_t> spacedPixels = spaced.Pixels();
    auto& plain = OpenDrawing(200, 60, 1.f, [&](NVGcontext* vg) {
      UseFont(vg);
      nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
      nvgTextLetterSpacing(vg, spacing);
      whole = nvgTextBounds(vg, x, y, text, nullptr, nullptr);
      nvgText(vg, x, y, text, nullptr);
    });
    ASSERT_TRUE(plain.Render());
    EXPECT_GT(RightmostLitColumn(plain), int(x) + 10);
    EXPECT_EQ(spacedPixels, plain.Pixels());
    EXPECT_FLOAT_EQ(width, whole);
  }
}

TEST_F(LetterSpacedTextTest, AlignmentStartsCentresOrEndsTheRunAtX)
{
  const char* text = "KV\xC3\xBC";
  constexpr float x = 150.f, spacing = 4.f;
  float width = 0.f, drawnX = x;
  int align = 0;
  auto& ed = OpenDrawing(300, 60, 1.f, [&](NVGcontext* vg) {
    UseFont(vg);
    width = DrawLetterSpacedText(vg, drawnX, 30.f, text, spacing, align);
  });
  // The left-aligned run that each alignment must reproduce.
  auto leftAlignedAt = [&](float left) {
    drawnX = left;
    align = 0;
    EXPECT_TRUE(ed.Render());
    return ed.Pixels();
  };
  ASSERT_TRUE(ed.Render());
  ASSERT_GT(width, 30.f);

  for (int a : {1, 2}) {
    drawnX = x;
    align = a;
    ASSERT_TRUE(ed.Render());
    const std::vector<uint8_t> aligned = ed.Pixels();
    EXPECT_EQ(aligned, leftAlignedAt(a == 1 ? x - 0.5f * width : x - width)) << "align " << a;
  }

  // Right-aligned, the last advance ends at x: no ink beyond it.
  drawnX = x;
  align = 2;
  ASSERT_TRUE(ed.Render());
  const int right = RightmostLitColumn(ed);
  EXPECT_LE(right, int(x));
  EXPECT_GT(right, int(x) - 8);
}

// At the smallest editor sizes a character is a few pixels wide: the pen keeps its fractions, so no gap opens
// inside a word and a decimal point keeps its own room ("+1.00" must not read "+100").
TEST_F(LetterSpacedTextTest, SmallTextKeepsEvenGapsAndItsDecimalPoint)
{
  struct Case {
    const char* text;
    const char* face;
    const char* file;
    float size, spacing, scale;
    int glyphs;  // separate runs of ink
  };
  const Case cases[] = {
      {"+1.00", "Rajdhani", "Rajdhani-SemiBold.ttf", 9.f, 0.6f, 1.f, 5},
      {"-0.25", "Rajdhani", "Rajdhani-SemiBold.ttf", 9.f, 0.6f, 1.f, 5},
      {"CORRELATION", "Saira", "Saira-Medium.ttf", 8.f, 1.2f, 1.f, 11},
      {"CORRELATION", "Saira", "Saira-Medium.ttf", 8.f, 1.2f, 0.9f, 11},
      {"BALANCE", "Saira", "Saira-Medium.ttf", 8.f, 1.2f, 1.f, 7},
  };
  for (const Case& c : cases) {
    auto& ed = Open(160, 24, c.scale, [&](IGraphics* g) {
      g->SetBackgroundColor(iplug::igraphics::COLOR_BLACK);
      g->LoadFont(c.face, c.file);
      g->AttachControl(new DrawingControl(g->GetBounds(), [&](NVGcontext* vg) {
        nvgFontFace(vg, c.face);
        nvgFontSize(vg, c.size);
        nvgFillColor(vg, nvgRGB(255, 255, 255));
        DrawLetterSpacedText(vg, 10.3f, 12.f, c.text, c.spacing, 0);
      }));
    });
    ASSERT_TRUE(ed.Render());
    // Columns with ink, and the runs of them: one per character when every gap stays open.
    std::string profile;
    std::vector<int> gaps;
    int runs = 0, blank = 0;
    bool inRun = false;
    for (int x = 0; x < ed.Width(); ++x) {
      int ink = 0;
      for (int y = 0; y < ed.Height(); ++y) ink = std::max(ink, int(ed.PixelAt(x, y)[0]));
      const bool lit = ink >= 96;
      profile += lit ? '#' : ink > 0 ? '.' : ' ';
      if (lit && !inRun) {
        if (runs > 0) gaps.push_back(blank);
        ++runs;
      }
      blank = lit ? 0 : blank + 1;
      inRun = lit;
    }
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.scale) + " [" + profile + "]");
    EXPECT_EQ(runs, c.glyphs);
    ASSERT_FALSE(gaps.empty());
    const auto [narrowest, widest] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_LE(*widest - *narrowest, 2) << "a gap as wide as a space opened inside the text";
  }
}

}  // namespace
}  // namespace kelvara::ui::test
