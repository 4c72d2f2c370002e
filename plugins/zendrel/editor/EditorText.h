#pragma once
// The editor's texts, colours and sizes. Sizes and letter spacings are design values: each face is set larger by
// its own factor so that the three faces read at one visual size.
#include <nanovg.h>

#include <string>

namespace zendrel {

inline constexpr float kGlowBlur = 6.0f;

float FontScale(const char* fontName);
void SetFont(NVGcontext* vg, const char* fontName, float size);
// y is the vertical middle of the line; alignment 0 left, 1 centre, 2 right. Each returns the drawn width.
float DrawSpacedText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float spacing,
                     int alignment, const char* fontName);
float DrawGlowText(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour, float blur,
                   float spacing, int alignment, const char* fontName);
float SpacedTextWidth(NVGcontext* vg, const char* text, float size, float spacing, const char* fontName);
// Shrinks the size down to about 0.8 of it, then cuts whole characters and ends the text with "..".
void DrawFittedText(NVGcontext* vg, float x, float y, const char* text, float size, float maximumWidth,
                    NVGcolor colour, float spacing, int alignment, const char* fontName);

// printf into a buffer of the given size with the C rules; longer texts are cut at a character boundary.
std::string FormatBounded(size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace colour {
NVGcolor Accent(int alpha = 255);
NVGcolor Amber(int alpha = 255);
NVGcolor Bright();
NVGcolor Light();
NVGcolor Mid();
NVGcolor Dim();
NVGcolor Faint();
// Green from 2 on, yellow at 1, red otherwise.
NVGcolor Quality(int q, int alpha = 255);
// The group colour table, index clamped to 0..16.
NVGcolor Group(int order, int alpha = 255);
NVGcolor WithAlpha(NVGcolor c, float alpha);
}  // namespace colour

}  // namespace zendrel
