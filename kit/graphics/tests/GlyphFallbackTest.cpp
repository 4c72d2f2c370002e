// Names in scripts the product's faces lack are drawn with a system face that has them, at the size that gives its
// capitals the product face's height, the product's face keeping what it covers.
#include <algorithm>
#include <string>
#include <vector>

#include "TestEditor.h"
#include "kit/graphics/NanoVGText.h"
#include "platform/SystemFonts.h"

namespace iplug::igraphics::test {
namespace {

constexpr int kWidth = 320, kRow = 40;

struct Name {
  const char* script;
  const char* text;
  const char* drawn;  // the text in drawing order
  char32_t sample;    // a character of it the product's face lacks
  bool rtl = false;
};

std::vector<std::string> Words(const std::string& text)
{
  std::vector<std::string> words;
  for (size_t from = 0, to; from <= text.size(); from = to + 1) {
    to = std::min(text.find(' ', from), text.size());
    words.push_back(text.substr(from, to - from));
  }
  return words;
}

const Name kNames[] = {{"Cyrillic", "Вокал", "Вокал", U'В'},
                       {"Greek", "Φωνή διπλό", "Φωνή διπλό", U'Φ'},
                       {"Hebrew", "שירה ראשית", "תישאר הריש", U'ש', true},
                       {"Arabic", "غناء سلام", "\uFEE1\uFEFC\uFEB3 \u0621\uFE8E\uFEE8\uFECF", U'غ', true},
                       {"Japanese", "ボーカル", "ボーカル", U'ボ'}};

class GlyphFallback : public EditorTest {
protected:
  // Draws first in the product's face at 24, then one row lower in `reference` at the size where its H is as tall as
  // the product face's, both on their baseline.
  window::OffscreenEditor& DrawTwice(const std::string& text, const kv::platform::SystemFace& reference,
                                     const std::string& referenceText)
  {
    return Open(kWidth, 2 * kRow, 1.f, [=](IGraphics* g) {
      g->LoadFont("Saira", "Saira-Medium.ttf");
      NVGcontext* vg = g->GetDrawContext();
      const int id = nvgCreateFontAtIndex(vg, "reference", reference.path.c_str(), reference.index);
      const float size = 24.f * LetterHeight(vg, nvgFindFont(vg, "Saira"), 'H') / LetterHeight(vg, id, 'H');
      g->AttachControl(new LambdaControl(g->GetBounds(), [=](IGraphics& gr) {
        NVGcontext* vg = gr.GetDrawContext();
        nvgFontSize(vg, 24.f);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
        nvgFontFace(vg, "Saira");
        nvgText(vg, 10.f, 28.f, text.c_str(), nullptr);
        nvgFontFace(vg, "reference");
        nvgFontSize(vg, size);
        nvgTextUnchecked(vg, 10.f, 28.f + kRow, referenceText.c_str(), nullptr);  // as it is, not reordered
      }));
    });
  }

  // The rows of the band [top, bottom) with a lit pixel: the first and one past the last.
  static std::pair<int, int> LitRows(window::OffscreenEditor& ed, int top, int bottom, int from, int to)
  {
    int first = bottom, last = top - 1;
    for (int y = top; y < bottom; ++y)
      for (int x = from; x < to; ++x)
        if (ed.PixelAt(x, y)[0] > 128) {
          first = std::min(first, y);
          last = std::max(last, y);
        }
    return {first, last + 1};
  }

  // The first row against the second, column range [from, to).
  static bool RowsAgree(window::OffscreenEditor& ed, int from, int to)
  {
    for (int y = 0; y < kRow; ++y)
      for (int x = from; x < to; ++x)
        if (ed.PixelAt(x, y) != ed.PixelAt(x, y + kRow)) return false;
    return true;
  }

  static int LitPixels(window::OffscreenEditor& ed, int row)
  {
    int lit = 0;
    for (int y = row * kRow; y < (row + 1) * kRow; ++y)
      for (int x = 0; x < kWidth; ++x) lit += ed.PixelAt(x, y)[0] > 128;
    return lit;
  }
};

// Each name looks exactly as the system face draws it: its glyphs, not the product face's empty box.
TEST_F(GlyphFallback, NamesInOtherScriptsAreDrawnWithTheSystemFaceThatHasThem)
{
  std::string missing;
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.script);
    const std::optional<kv::platform::SystemFace> face = kv::platform::SystemFaceFor(name.sample);
    if (!face) {
      missing += std::string(" ") + name.script;
      continue;
    }
    // Word by word (the space between two words is the product face's), each as the system face draws it; a
    // right-to-left name's words are drawn from the right.
    const std::vector<std::string> words = Words(name.text), drawn = Words(name.drawn);
    ASSERT_EQ(words.size(), drawn.size());
    for (size_t i = 0; i < words.size(); ++i) {
      auto& ed = DrawTwice(words[i], *face, drawn[name.rtl ? words.size() - 1 - i : i]);
      ASSERT_TRUE(ed.Render());
      EXPECT_GT(LitPixels(ed, 0), 20) << words[i];
      EXPECT_TRUE(RowsAgree(ed, 0, kWidth)) << words[i];
    }
  }
  if (!missing.empty())
    GTEST_SKIP() << "no installed TrueType face covers" << missing
                 << " (scripts/setup installs fonts-dejavu-core and fonts-ipaexfont-gothic)";
}

// In a mixed text the Latin letters stay in the product's face, pixel for pixel.
TEST_F(GlyphFallback, TheProductsFaceKeepsWhatItCovers)
{
  const std::optional<kv::platform::SystemFace> face = kv::platform::SystemFaceFor(U'В');
  ASSERT_TRUE(face) << "no installed face has Cyrillic (scripts/setup installs fonts-dejavu-core)";
  float latinWidth = 0.f;
  auto& ed = Open(kWidth, 2 * kRow, 1.f, [&](IGraphics* g) {
    g->LoadFont("Saira", "Saira-Medium.ttf");
    const IText style(24.f, COLOR_WHITE, "Saira", EAlign::Near);
    latinWidth = g->MeasureText(style, "Lead ");
    g->AttachControl(new LambdaControl(g->GetBounds(), [style](IGraphics& gr) {
      gr.DrawText(style, "Lead Вокал", IRECT(10, 0, kWidth, kRow));
      gr.DrawText(style, "Lead", IRECT(10, kRow, kWidth, 2 * kRow));
    }));
  });
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(RowsAgree(ed, 0, 10 + int(latinWidth)));
  int cyrillic = 0;
  for (int y = 0; y < kRow; ++y)
    for (int x = 10 + int(latinWidth) + 1; x < kWidth; ++x) cyrillic += ed.PixelAt(x, y)[0] > 128;
  EXPECT_GT(cyrillic, 20);
  // Measured with the glyphs that are drawn: wider than the Latin part by the Cyrillic word.
  EXPECT_GT(G().MeasureText(IText(24.f, COLOR_WHITE, "Saira"), "Lead Вокал"), latinWidth + 40.f);
}

// A Cyrillic En beside a Latin H: as tall, on one baseline (a system face drawn at the product face's size was about
// 1.4 times as tall).
TEST_F(GlyphFallback, SystemGlyphsAreAsTallAsTheProductFaces)
{
  ASSERT_TRUE(kv::platform::SystemFaceFor(U'Н')) << "no installed face has Cyrillic (scripts/setup installs fonts-dejavu-core)";
  float latinWidth = 0.f;
  auto& ed = Open(kWidth, kRow, 1.f, [&](IGraphics* g) {
    g->LoadFont("Saira", "Saira-Medium.ttf");
    const IText style(24.f, COLOR_WHITE, "Saira", EAlign::Near);
    latinWidth = g->MeasureText(style, "HH ");
    g->AttachControl(new LambdaControl(g->GetBounds(), [style](IGraphics& gr) {
      gr.DrawText(style, "HH НН", IRECT(10, 0, kWidth, kRow));
    }));
  });
  ASSERT_TRUE(ed.Render());
  const int split = 10 + int(latinWidth);
  const auto latin = LitRows(ed, 0, kRow, 0, split), cyrillic = LitRows(ed, 0, kRow, split, kWidth);
  ASSERT_LT(cyrillic.first, cyrillic.second) << "no Cyrillic drawn";
  EXPECT_NEAR(cyrillic.first, latin.first, 1);
  EXPECT_NEAR(cyrillic.second, latin.second, 1);
}

}  // namespace
}  // namespace iplug::igraphics::test
