/*
 * Draws and measures letter-spaced text, shortens text that is too wide and supplies the editor's
 * colours. Callers' sizes and spacings are multiplied by a factor for the font on their way to
 * NanoVG. Measuring and drawing use the same factors, so a measured width can place the text that
 * is drawn later. Font, size and blur stay set on the context afterwards.
 */
#include "EditorText.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace zendrel {

// Names must match exactly, and any other name gets 1.59. Michroma at size 10 is set at 14.22.
float FontScale(const char* fontName)
{
  if (std::strcmp(fontName, "Michroma") == 0) return 1.422f;
  if (std::strcmp(fontName, "Rajdhani") == 0) return 1.276f;
  return 1.59f;
}

void SetFont(NVGcontext* vg, const char* fontName, float size)
{
  nvgFontFace(vg, fontName);
  nvgFontSize(vg, FontScale(fontName) * size);
  // Blur is part of the context's state, so it is cleared here lest a glow carry over into plain
  // text.
  nvgFontBlur(vg, 0.0f);
}

namespace {

float AlignedX(float x, float width, int alignment)
{
  // 1 centres on x, 2 ends at x, and any other value starts at x.
  return alignment == 1 ? x - width / 2.0f : alignment == 2 ? x - width : x;
}

}  // namespace

float DrawSpacedText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float spacing,
                     int alignment, const char* fontName)
{
  SetFont(vg, fontName, size);
  nvgFillColor(vg, colour);
  // Michroma with spacing 1.6 gives 1.422 * 1.6 * 0.8, about 1.82 between letters.
  const float s = FontScale(fontName) * spacing * 0.8f;
  const float w = kelvara::ui::LetterSpacedTextWidth(vg, text, s);
  kelvara::ui::DrawLetterSpacedText(vg, AlignedX(x, w, alignment), y, text, s, 0);
  return w;
}

float DrawGlowText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float blur,
                   float spacing, int alignment, const char* fontName)
{
  nvgFontFace(vg, fontName);
  nvgFontSize(vg, FontScale(fontName) * size);
  nvgFontBlur(vg, blur);
  const float s = FontScale(fontName) * spacing * 0.8f;
  const float w = kelvara::ui::LetterSpacedTextWidth(vg, text, s);
  // The left edge is fixed once and the sharp pass is drawn with alignment 0, so it lands exactly
  // on its glow.
  const float left = AlignedX(x, w, alignment);
  nvgFillColor(vg, colour::WithAlpha(colour, 0.45f));
  kelvara::ui::DrawLetterSpacedText(vg, left, y, text, s, 0);
  nvgFontBlur(vg, 0.0f);
  return DrawSpacedText(vg, left, y, text, size, colour, spacing, 0, fontName);
}

float SpacedTextWidth(NVGcontext* vg, const char* text, float size, float spacing, const char* fontName)
{
  SetFont(vg, fontName, size);
  return kelvara::ui::LetterSpacedTextWidth(vg, text, FontScale(fontName) * spacing * 0.8f);
}

void DrawFittedText(NVGcontext* vg, float x, float y, const char* text, float size, float maximumWidth,
                    NVGcolor colour, float spacing, int alignment, const char* fontName)
{
  // Shrinks in half steps before any text is cut. The last step may pass the limit of 80 percent:
  // size 9 has the limit 7.2 and can go 8.5, 8, 7.5 and then 7.
  float g = size;
  while (g > 0.8f * size && SpacedTextWidth(vg, text, g, spacing, fontName) > maximumWidth) g -= 0.5f;
  std::string fitted = text;
  if (SpacedTextWidth(vg, text, g, spacing, fontName) > maximumWidth) {
    while (fitted.size() >= 2 && SpacedTextWidth(vg, (fitted + "..").c_str(), g, spacing, fontName) > maximumWidth) {
      // Removes one whole UTF-8 character by stepping back over continuation bytes, so a two-byte
      // sign is never cut in half.
      size_t end = fitted.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(fitted[end]) & 0xC0) == 0x80) --end;
      fitted.resize(end);
    }
    fitted += "..";
  }
  DrawSpacedText(vg, x, y, fitted.c_str(), g, colour, spacing, alignment, fontName);
}

// bufferSize counts a terminating zero as a char buffer would, so 32 allows at most 31 bytes of
// text.
std::string FormatBounded(size_t bufferSize, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = kelvara::ui::FormatCV(format, args);
  va_end(args);
  // Must come before the comparison, where 0 - 1 would wrap to the largest size_t.
  if (bufferSize == 0) return {};
  if (text.size() > bufferSize - 1) {
    // text[end] is the first byte to be dropped. If it continues a character, the cut moves back
    // to where that character starts.
    size_t end = bufferSize - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  }
  return text;
}

namespace colour {

NVGcolor Accent(int alpha) { return kelvara::ui::NvgRgba(62, 232, 242, alpha); }
NVGcolor Amber(int alpha) { return kelvara::ui::NvgRgba(255, 183, 74, alpha); }
NVGcolor Bright() { return kelvara::ui::NvgRgba(240, 241, 243); }
NVGcolor Light() { return kelvara::ui::NvgRgba(214, 216, 220); }
NVGcolor Mid() { return kelvara::ui::NvgRgba(176, 179, 185); }
NVGcolor Dim() { return kelvara::ui::NvgRgba(140, 143, 149); }
NVGcolor Faint() { return kelvara::ui::NvgRgba(88, 91, 97); }

NVGcolor Quality(int q, int alpha)
{
  // Values outside 0..2 take the nearest end: green above, red below.
  if (q >= 2) return kelvara::ui::NvgRgba(80, 220, 120, alpha);
  if (q == 1) return kelvara::ui::NvgRgba(236, 196, 64, alpha);
  return kelvara::ui::NvgRgba(255, 110, 90, alpha);
}

NVGcolor Group(int order, int alpha)
{
  static constexpr unsigned char table[17][3] = {
      {120, 124, 132}, {74, 128, 255},  {176, 104, 255}, {64, 196, 120},  {236, 196, 64}, {255, 104, 168},
      {150, 210, 70},  {214, 140, 82},  {124, 156, 214}, {92, 200, 190},  {232, 92, 84},  {240, 150, 60},
      {196, 150, 255}, {255, 140, 200}, {200, 178, 120}, {250, 214, 90},  {160, 190, 110}};
  // Orders outside the table take its first or last entry, so -1 gives the grey one.
  const auto& c = table[std::clamp(order, 0, 16)];
  return kelvara::ui::NvgRgba(c[0], c[1], c[2], alpha);
}

NVGcolor WithAlpha(NVGcolor c, float alpha)
{
  // Replaces the alpha rather than scaling it, so an alpha already set in c is lost.
  c.a = alpha;
  return c;
}

}  // namespace colour
}  // namespace zendrel
