#include "DrawingHelpers.h"

#include <cmath>

#include "kit/graphics/NanoVGText.h"

namespace kelvara::ui {
namespace {

// Bytes of the character at s, from its lead byte. 0 for a sequence cut short by the end of the text: such a tail
// draws nothing and takes no room, and stepping over it would read past the terminator.
int CharLength(const char* s)
{
  const auto lead = static_cast<unsigned char>(s[0]);
  const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  for (int i = 1; i < length; ++i)
    if (s[i] == '\0') return 0;
  return length;
}

// Calls f(character, byte length) for each UTF-8 character of the text; a null text has none.
template <typename F>
void ForEachCharacter(const char* text, F&& f)
{
  if (!text) return;
  for (const char* s = text; *s != '\0';) {
    const int length = CharLength(s);
    if (length == 0) return;
    f(s, length);
    s += length;
  }
}

// The font measures each character's advance rounded to a whole pixel of the size it draws at. At small sizes that
// is a large part of a character (a decimal point takes a whole pixel more or less) and it adds up over a text, so
// advances are measured at a large size and scaled back to the current one: exact to a small fraction of a pixel.
class AdvanceMeter {
public:
  explicit AdvanceMeter(NVGcontext* vg) : mVg(vg)
  {
    float line = 0.f;
    nvgTextMetrics(vg, nullptr, nullptr, &line);  // proportional to the size the font draws at
    float t[6];
    nvgCurrentTransform(vg, t);
    const float scale = 0.5f * (std::hypot(t[0], t[1]) + std::hypot(t[2], t[3]));
    if (!(line > 0.f) || !(scale > 0.f)) return;  // no font: nothing to measure
    mLargeSize = kLargePixels / scale;
    nvgSave(vg);
    nvgFontSize(vg, mLargeSize);
    float largeLine = 0.f;
    nvgTextMetrics(vg, nullptr, nullptr, &largeLine);
    nvgRestore(vg);
    if (largeLine > 0.f) mRatio = line / largeLine;
  }

  float operator()(const char* s, int length) const
  {
    if (mRatio <= 0.f) return nvgTextBounds(mVg, 0.f, 0.f, s, s + length, nullptr);
    nvgSave(mVg);
    nvgFontSize(mVg, mLargeSize);
    const float advance = nvgTextBounds(mVg, 0.f, 0.f, s, s + length, nullptr);
    nvgRestore(mVg);
    return advance * mRatio;
  }

private:
  static constexpr float kLargePixels = 1000.f;  // well inside the font's largest size (3276 pixels)
  NVGcontext* mVg;
  float mLargeSize = 0.f;
  float mRatio = 0.f;
};

float Width(const AdvanceMeter& advance, const char* text, float spacing)
{
  float width = 0.f;
  int count = 0;
  ForEachCharacter(text, [&](const char* s, int length) {
    width += advance(s, length);
    ++count;
  });
  return count >= 2 ? width + float(count - 1) * spacing : width;
}

// A text the kit lays out in runs (Hebrew, Arabic, a script the face lacks) is measured and drawn whole, NanoVG
// spacing its letters: one character at a time it would lose its order, its joins and its runs' face.
bool DrawnWhole(NVGcontext* vg, const char* text)
{
  return text && iplug::igraphics::DrawnInRuns(vg, text, nullptr);
}

float WholeWidth(NVGcontext* vg, const char* text, float spacing)
{
  nvgSave(vg);
  nvgTextLetterSpacing(vg, spacing);
  const float width = nvgTextBounds(vg, 0.f, 0.f, text, nullptr, nullptr);
  nvgRestore(vg);
  return width;
}

}  // namespace

float LetterSpacedTextWidth(NVGcontext* vg, const char* text, float spacing)
{
  if (DrawnWhole(vg, text)) return WholeWidth(vg, text, spacing);
  return Width(AdvanceMeter(vg), text, spacing);
}

float DrawLetterSpacedText(NVGcontext* vg, float x, float y, const char* text, float spacing, int align)
{
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  if (DrawnWhole(vg, text)) {
    const float width = WholeWidth(vg, text, spacing);
    nvgSave(vg);
    nvgTextLetterSpacing(vg, spacing);
    nvgText(vg, align == 1 ? x - 0.5f * width : align == 2 ? x - width : x, y, text, nullptr);
    nvgRestore(vg);
    return width;
  }
  const AdvanceMeter advance(vg);
  const float width = Width(advance, text, spacing);
  // The pen keeps its fractions: only the font's own placement of each glyph snaps to the pixel grid.
  float pen = align == 1 ? x - 0.5f * width : align == 2 ? x - width : x;
  ForEachCharacter(text, [&](const char* s, int length) {
    nvgText(vg, pen, y, s, s + length);
    pen += advance(s, length) + spacing;
  });
  return width;
}

}  // namespace kelvara::ui
