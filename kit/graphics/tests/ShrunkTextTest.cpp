// Texts of an editor drawn below 1x keep their 1x layout: the spaces between words and the words' places. At 1x and
// above NanoVG draws them itself, as always.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TestEditor.h"
#include "kit/graphics/NanoVGText.h"

namespace iplug::igraphics::test {
namespace {

constexpr const char* kText = "Short-Term, 90 s um die Position";
constexpr float kSize = 19.5f;
constexpr int kWidth = 420, kHeight = 40;
const IText kStyle(kSize, COLOR_WHITE, "Label", EAlign::Near);

class ShrunkText : public EditorTest {
protected:
  // The text drawn at the scale through the kit, or with NanoVG's own call.
  window::OffscreenEditor& DrawAt(float scale, EAlign align, bool nanovgAlone = false)
  {
    return Open(kWidth, kHeight, scale, [=](IGraphics* g) {
      g->LoadFont("Label", "Saira-Regular.ttf");
      g->AttachControl(new LambdaControl(g->GetBounds(), [=](IGraphics& gr) {
        const IRECT bounds(10, 0, kWidth - 10, kHeight);
        if (!nanovgAlone) {
          gr.DrawText(IText(kSize, COLOR_WHITE, "Label", align), kText, bounds);
          return;
        }
        NVGcontext* vg = gr.GetDrawContext();
        gr.SetTextStyle(kStyle);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        nvgTextUnchecked(vg, bounds.L, bounds.MH(), kText, nullptr);
      }));
    });
  }

  static std::vector<bool> LitColumns(window::OffscreenEditor& ed)
  {
    std::vector<bool> lit(size_t(ed.Width()), false);
    for (int x = 0; x < ed.Width(); ++x)
      for (int y = 0; y < ed.Height(); ++y)
        if (ed.PixelAt(x, y)[0] > 60) lit[size_t(x)] = true;
    return lit;
  }

  // Where each word after the first starts at 1x, in editor units.
  std::vector<float> WordStarts()
  {
    std::vector<float> starts;
    Open(kWidth, kHeight, 1.f, [&](IGraphics* g) {
      g->LoadFont("Label", "Saira-Regular.ttf");
      const std::string text = kText;
      for (size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', space + 1))
        starts.push_back(10.f + g->MeasureText(kStyle, text.substr(0, space + 1).c_str()));
    });
    return starts;
  }
};

TEST_F(ShrunkText, WordsKeepTheirPlacesAndSpacesTheirWidth)
{
  const std::vector<float> starts = WordStarts();
  for (float scale : {0.5f, 0.75f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    auto& ed = DrawAt(scale, EAlign::Near);
    ASSERT_TRUE(ed.Render());
    const std::vector<bool> lit = LitColumns(ed);
    // Runs of columns without ink inside the text: where each starts and the column of ink that ends it.
    std::vector<std::pair<int, int>> gaps;
    for (int x = 1, from = -1; x < int(lit.size()); ++x) {
      if (!lit[size_t(x)] && lit[size_t(x - 1)]) from = x;
      if (lit[size_t(x)] && from >= 0) gaps.emplace_back(from, x), from = -1;
    }
    for (size_t word = 0; word < starts.size(); ++word) {
      SCOPED_TRACE(testing::Message() << "word " << word + 2);
      // The word begins at its scaled 1x place, or further right by up to a pixel per space before it; the space
      // before it keeps at least two columns without ink (Saira's space is 1.5 pixels at 0.5).
      const float place = starts[word] * scale;
      const bool kept = std::any_of(gaps.begin(), gaps.end(), [&](const std::pair<int, int>& gap) {
        return gap.second - gap.first >= 2 && gap.second >= place - 1.f && gap.second <= place + float(word) + 1.f;
      });
      EXPECT_TRUE(kept) << "at " << place;
    }
  }
}

// Measured as laid out: the 1x width at any smaller scale, so a layout that fits texts does not change with it.
TEST_F(ShrunkText, ShrunkTextsMeasureTheir1xWidth)
{
  // Latin, and a text in runs (Hebrew from a system face, in drawing order).
  for (const char* text : {kText, "Take 2 \u05E9\u05D9\u05E8\u05D4 \u05E8\u05D0\u05E9\u05D9\u05EA"}) {
    SCOPED_TRACE(text);
    float at1 = 0.f;
    Open(kWidth, kHeight, 1.f, [&](IGraphics* g) {
      g->LoadFont("Label", "Saira-Regular.ttf");
      at1 = g->MeasureText(kStyle, text);
    });
    for (float scale : {0.5f, 0.8f}) {
      ASSERT_TRUE(DrawAt(scale, EAlign::Near).Render());
      EXPECT_FLOAT_EQ(G().MeasureText(kStyle, text), at1) << scale;
    }
  }
}

// A text in runs drawn shrunk lands where its 1x layout puts it: the Hebrew right of the Latin, the text ending at
// its measured width.
TEST_F(ShrunkText, TextsInRunsKeepTheir1xLayout)
{
  const std::string latin = "Take 2 ", text = latin + "\u05E9\u05D9\u05E8\u05D4";
  float width = 0.f, latinWidth = 0.f;
  auto& ed = Open(kWidth, kHeight, 0.5f, [&](IGraphics* g) {
    g->LoadFont("Label", "Saira-Regular.ttf");
    width = g->MeasureText(kStyle, text.c_str());
    latinWidth = g->MeasureText(kStyle, latin.c_str());
    g->AttachControl(new LambdaControl(g->GetBounds(), [=](IGraphics& gr) {
      gr.DrawText(kStyle, text.c_str(), IRECT(10, 0, kWidth - 10, kHeight));
    }));
  });
  ASSERT_TRUE(ed.Render());
  int right = -1, hebrew = 0;
  for (int y = 0; y < ed.Height(); ++y)
    for (int x = 0; x < ed.Width(); ++x)
      if (ed.PixelAt(x, y)[0] > 100) {
        right = std::max(right, x);
        hebrew += x > int(0.5f * (10.f + latinWidth)) + 1;
      }
  EXPECT_GT(hebrew, 10);
  EXPECT_NEAR(right, 0.5f * (10.f + width), 2.f);
}

TEST_F(ShrunkText, RightAndCentredTextsKeepTheirPlace)
{
  for (EAlign align : {EAlign::Far, EAlign::Center}) {
    auto& ed = DrawAt(0.5f, align);
    ASSERT_TRUE(ed.Render());
    const std::vector<bool> lit = LitColumns(ed);
    int first = 0, last = int(lit.size()) - 1;
    while (!lit[size_t(first)]) ++first;
    while (!lit[size_t(last)]) --last;
    const float width = 0.5f * G().MeasureText(kStyle, kText);
    const float right = align == EAlign::Far ? 0.5f * (kWidth - 10) : 0.5f * (kWidth * 0.5f) + 0.5f * width;
    EXPECT_NEAR(float(last), right, 3.f) << int(align);
    EXPECT_NEAR(float(first), right - width, 4.f) << int(align);
  }
}

// Pictures at 1x and larger are NanoVG's own, pixel for pixel.
TEST_F(ShrunkText, TextsAt1xAndLargerAreNanoVGsOwn)
{
  for (float scale : {1.f, 2.f}) {
    auto& kit = DrawAt(scale, EAlign::Near);
    ASSERT_TRUE(kit.Render());
    const std::vector<uint8_t> drawn = kit.Pixels();
    auto& alone = DrawAt(scale, EAlign::Near, true);
    ASSERT_TRUE(alone.Render());
    EXPECT_EQ(drawn, alone.Pixels()) << scale;
  }
}

}  // namespace
}  // namespace iplug::igraphics::test
