/*
 * Turns the painters' nominal sizes, spacings and numbers into what nanovg draws. One process-wide
 * TextStyle scales font sizes and, under boost, letter spacing, so text has to be measured and
 * drawn under the same style. DrawFittedText chains the steps: it sets the font, measures, shrinks
 * if needed and draws.
 */
#include "EditorText.h"

#include <cmath>
#include <cstdarg>

#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace ferrowin {

TextStyle& CurrentTextStyle()
{
  static TextStyle style;
  return style;
}

namespace colour {
const NVGcolor kCyan = kelvara::ui::ToNVG(kelvara::ui::kAccentCyan);
const NVGcolor kAmber = kelvara::ui::ToNVG(kelvara::ui::kAccentAmber);
const NVGcolor kAlarm = NvgRgba(255, 110, 90);
const NVGcolor kWhite = NvgRgba(240, 241, 243);
const NVGcolor kLight = NvgRgba(214, 216, 220);
const NVGcolor kGrey = NvgRgba(176, 179, 185);
const NVGcolor kCaption = NvgRgba(140, 143, 149);
const NVGcolor kDim = NvgRgba(88, 91, 97);
const NVGcolor kDivider = NvgRgba(40, 42, 46);
const NVGcolor kWindow = NvgRgba(17, 19, 23);
}  // namespace colour

float ScaledFontSize(float s)
{
  const TextStyle& style = CurrentTextStyle();
  float k = 1.f;
  // Boost enlarges small text more: 1.4 up to size 13, 1.2 from 22, linear between so that sizes
  // do not jump. Size 17.5 gets 1.3, which is 22.75 before the factor.
  if (style.boost) k = s <= 13.f ? 1.4f : s >= 22.f ? 1.2f : 1.4f - 0.2f * (s - 13.f) / 9.f;
  return s * k * style.factor;
}

void SetFontSize(NVGcontext* vg, float size) { nvgFontSize(vg, ScaledFontSize(size)); }

static float EffectiveSpacing(float spacing) { return CurrentTextStyle().boost ? spacing * 1.2f : spacing; }

float SpacedTextWidth(NVGcontext* vg, const char* text, float spacing)
{
  return kelvara::ui::LetterSpacedTextWidth(vg, text, EffectiveSpacing(spacing));
}

float DrawSpacedText(NVGcontext* vg, float x, float y, const char* text, float spacing, int align)
{
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text, EffectiveSpacing(spacing), align);
}

void DrawFittedText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float spacing,
                    int align, float maxWidth, const char* font)
{
  nvgFontFace(vg, font);
  SetFontSize(vg, size);
  const float w = SpacedTextWidth(vg, text, spacing);
  if (w > maxWidth && w > 0.f) {
    const float ratio = maxWidth / w;
    // One ratio shrinks both: text 200 wide in a maxWidth of 150 gives 0.75, so size 16 is passed
    // on as 12.
    SetFontSize(vg, size * ratio);
    spacing *= ratio;
  }
  nvgFillColor(vg, colour);
  DrawSpacedText(vg, x, y, text, spacing, align);
}

std::string FormatSigned(double value, int decimals)
{
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(value * scale) / scale;  // std::round takes halves away from zero
  // Negative zero equals 0.0 as well, so -0.04 at one decimal prints 0.0 without a sign, while
  // 2.25 prints +2.3.
  if (r == 0.0) return Format("%.*f", decimals, 0.0);
  return Format("%+.*f", decimals, r);
}

std::string Format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = kelvara::ui::FormatCV(format, args);
  va_end(args);
  return text;
}

}  // namespace ferrowin
