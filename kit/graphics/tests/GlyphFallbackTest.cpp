// Names in scripts the product's faces lack are drawn with a system face that has them, the product's face keeping
// what it covers.
#include <algorithm>
#include <string>
#include <vector>

#include "TestEditor.h"
#include "platform/SystemFonts.h"

namespace iplug::igraphics::test {
namespace {

constexpr int kWidth = 320, kRow = 40;

struct Name {
  const char* script;
  const char* text;
  char32_t sample;  // a character of it the product's face lacks
};

const Name kNames[] = {{"Cyrillic", "Вокал", U'В'},
                       {"Greek", "Φωνή", U'Φ'},
                       {"Hebrew", "שירה ראשית", U'ש'},
                       {"Japanese", "ボーカル", U'ボ'}};

class GlyphFallback : public EditorTest {
protected:
  // Draws first in the product's face, then one row lower in `reference`, both on their baseline.
  window::OffscreenEditor& DrawTwice(const std::string& text, const kv::platform::SystemFace& reference,
                                     const std::string& referenceText)
  {
    return Open(kWidth, 2 * kRow, 1.f, [=](IGraphics* g) {
      g->LoadFont("Saira", "Saira-Medium.ttf");
      nvgCreateFontAtIndex(g->GetDrawContext(), "reference", reference.path.c_str(), reference.index);
      g->AttachControl(new LambdaControl(g->GetBounds(), [=](IGraphics& gr) {
        NVGcontext* vg = gr.GetDrawContext();
        nvgFontSize(vg, 24.f);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
        nvgFontFace(vg, "Saira");
        nvgText(vg, 10.f, 28.f, text.c_str(), nullptr);
        nvgFontFace(vg, "reference");
        nvgText(vg, 10.f, 28.f + kRow, referenceText.c_str(), nullptr);
      }));
    });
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
    // Word by word: the space between two words is the product face's.
    const std::string text = name.text;
    for (size_t from = 0, to; from < text.size(); from = to + 1) {
      to = std::min(text.find(' ', from), text.size());
      const std::string word = text.substr(from, to - from);
      auto& ed = DrawTwice(word, *face, word);
      ASSERT_TRUE(ed.Render());
      EXPECT_GT(LitPixels(ed, 0), 20) << word;
      EXPECT_TRUE(RowsAgree(ed, 0, kWidth)) << word;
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

}  // namespace
}  // namespace iplug::igraphics::test
