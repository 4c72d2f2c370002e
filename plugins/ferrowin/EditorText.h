#pragma once
// The editor's colours and text helpers: sizes scaled by the current text style, letter-spaced and fitted text,
// signed numbers.
#include <nanovg.h>

#include <string>

#include "shared/ui/SuiteColours.h"

namespace ferrowin {

// The process-wide text style; every painter that changes it restores the previous one (see TextStyleScope).
struct TextStyle {
  bool boost = false;
  float factor = 1.f;
};
TextStyle& CurrentTextStyle();

class TextStyleScope {
public:
  TextStyleScope(bool boost, float factor) : saved(CurrentTextStyle()) { CurrentTextStyle() = {boost, factor}; }
  ~TextStyleScope() { CurrentTextStyle() = saved; }
  TextStyleScope(const TextStyleScope&) = delete;
  TextStyleScope& operator=(const TextStyleScope&) = delete;

private:
  TextStyle saved;
};

namespace colour {
using kelvara::ui::NvgRgba;
extern const NVGcolor kCyan, kAmber, kAlarm, kWhite, kLight, kGrey, kCaption, kDim, kDivider, kWindow;
}  // namespace colour

enum Align { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// The font size for s under the current text style.
float ScaledFontSize(float s);
void SetFontSize(NVGcontext* vg, float size);
float SpacedTextWidth(NVGcontext* vg, const char* text, float spacing);
float DrawSpacedText(NVGcontext* vg, float x, float y, const char* text, float spacing, int align);
// Font, size and colour set, shrunk (size and spacing alike) to maxWidth when wider.
void DrawFittedText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float spacing,
                    int align, float maxWidth, const char* font);
// value rounded to `decimals` (halves away from zero), with a sign unless it rounds to 0.
std::string FormatSigned(double value, int decimals);
// printf into a string, with the C rules whatever the process locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ferrowin
