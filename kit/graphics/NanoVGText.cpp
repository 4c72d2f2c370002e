// NanoVG's text calls under their own names: the glyph fallback and the 1x layout of shrunk texts, then NanoVG's own
// (NanoVGText.h).
#include "NanoVGText.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "FontFallback.h"

namespace iplug::igraphics {
namespace {

const char* EndOf(const char* string, const char* end) { return end ? end : string + std::strlen(string); }

// Characters outside ASCII (every face the editors load has ASCII) that neither the face nor its fallbacks have.
void CoverText(NVGcontext* vg, const char* string, const char* end)
{
  const int font = CurrentFont(vg);
  if (font < 0 || !string) return;
  end = EndOf(string, end);
  const char* s = string;
  while (s != end && static_cast<unsigned char>(*s) < 0x80) ++s;
  ForEachCodepoint(s, end, [&](unsigned codepoint) {
    if (codepoint >= 0x80 && !FaceHasGlyph(vg, font, codepoint, true)) AddFallbackFace(vg, font, codepoint);
  });
}

bool Shrunk(NVGcontext* vg) { return TextRasterScale(vg) < 1.f; }

// Lays the text out as at 1x: the transform's scale taken out while NanoVG measures, put back after. Positions and
// widths come out in the same user units as under the transform.
class AtDesignScale {
public:
  explicit AtDesignScale(NVGcontext* vg) : mVG(vg)
  {
    nvgCurrentTransform(vg, mTransform);
    nvgResetTransform(vg);
  }
  ~AtDesignScale()
  {
    nvgResetTransform(mVG);
    nvgTransform(mVG, mTransform[0], mTransform[1], mTransform[2], mTransform[3], mTransform[4], mTransform[5]);
  }
  AtDesignScale(const AtDesignScale&) = delete;
  AtDesignScale& operator=(const AtDesignScale&) = delete;

private:
  NVGcontext* mVG;
  float mTransform[6];
};

// A space or a no-break space.
bool IsSpace(const char* glyph) { return glyph[0] == ' ' || (glyph[0] == '\xC2' && glyph[1] == '\xA0'); }

constexpr int kHorizontalAlign = NVG_ALIGN_LEFT | NVG_ALIGN_CENTER | NVG_ALIGN_RIGHT;

// One line drawn glyph by glyph, each at its 1x position scaled: rounding stays within a glyph instead of adding up
// along the line. Returns the x after the text, as nvgText does.
float DrawAtDesignLayout(NVGcontext* vg, float x, float y, const char* string, const char* end)
{
  if (string == end) return x;
  const int align = CurrentTextAlign(vg);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | (align & ~kHorizontalAlign));
  std::vector<NVGglyphPosition> glyphs(size_t(end - string));
  std::vector<float> pens;
  float width = 0.f;
  {
    const AtDesignScale design(vg);
    width = nvgTextBoundsUnchecked(vg, 0.f, 0.f, string, end, nullptr);
    glyphs.resize(size_t(nvgTextGlyphPositionsUnchecked(vg, 0.f, 0.f, string, end, glyphs.data(), int(glyphs.size()))));
    // A glyph's position is where the one before it ended; its own pen is where the next starts (or the text
    // ends) less its advance, which keeps the kerning between the two.
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const bool last = i + 1 == glyphs.size();
      const char* glyphEnd = last ? end : glyphs[i + 1].str;
      const float next = last ? width : glyphs[i + 1].x;
      pens.push_back(next - nvgTextBoundsUnchecked(vg, 0.f, 0.f, glyphs[i].str, glyphEnd, nullptr));
    }
  }
  // Positions in the pixels NanoVG rasterises at. NanoVG's order of alignments: left wins, then right, then centre.
  const float scale = TextRasterScale(vg);
  float origin = x * scale;
  if (align & NVG_ALIGN_LEFT) {
  } else if (align & NVG_ALIGN_RIGHT) {
    origin -= width * scale;
  } else if (align & NVG_ALIGN_CENTER) {
    origin -= 0.5f * width * scale;
  }
  // NanoVG puts a glyph on the whole pixel at or before its place. Each word after a space moves right until its
  // first glyph lands on the pixel at or after its place, so no space comes out narrower than its scaled width (a
  // space of one and a half pixels would otherwise read as the gap between two letters); a word never moves less
  // than the one before it.
  std::vector<float> at(glyphs.size());
  float shift = 0.f;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const float exact = origin + pens[i] * scale;
    if (i > 0 && IsSpace(glyphs[i - 1].str)) shift = std::ceil(exact + shift - 1e-3f) - exact + 1e-3f;
    at[i] = exact + shift;
  }
  // A right or centred text moves back by whole pixels, which keeps the pixels its words landed on.
  const float back = align & NVG_ALIGN_LEFT     ? 0.f
                     : align & NVG_ALIGN_RIGHT  ? std::ceil(shift)
                     : align & NVG_ALIGN_CENTER ? std::round(0.5f * shift)
                                                : 0.f;
  for (size_t i = 0; i < glyphs.size(); ++i)
    nvgTextUnchecked(vg, (at[i] - back) / scale, y, glyphs[i].str, i + 1 == glyphs.size() ? end : glyphs[i + 1].str);
  nvgTextAlign(vg, align);
  return (origin + width * scale + shift - back) / scale;
}

}  // namespace
}  // namespace iplug::igraphics

using namespace iplug::igraphics;

extern "C" {

float nvgText(NVGcontext* ctx, float x, float y, const char* string, const char* end)
{
  CoverText(ctx, string, end);
  if (!string || CurrentFont(ctx) < 0 || !Shrunk(ctx)) return nvgTextUnchecked(ctx, x, y, string, end);
  return DrawAtDesignLayout(ctx, x, y, string, EndOf(string, end));
}

float nvgTextBounds(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds)
{
  CoverText(ctx, string, end);
  if (!Shrunk(ctx)) return nvgTextBoundsUnchecked(ctx, x, y, string, end, bounds);
  const AtDesignScale design(ctx);
  return nvgTextBoundsUnchecked(ctx, x, y, string, end, bounds);
}

int nvgTextGlyphPositions(NVGcontext* ctx, float x, float y, const char* string, const char* end,
                          NVGglyphPosition* positions, int maxPositions)
{
  CoverText(ctx, string, end);
  if (!Shrunk(ctx)) return nvgTextGlyphPositionsUnchecked(ctx, x, y, string, end, positions, maxPositions);
  const AtDesignScale design(ctx);
  return nvgTextGlyphPositionsUnchecked(ctx, x, y, string, end, positions, maxPositions);
}

int nvgTextBreakLines(NVGcontext* ctx, const char* string, const char* end, float breakRowWidth, NVGtextRow* rows,
                      int maxRows)
{
  CoverText(ctx, string, end);
  if (!Shrunk(ctx)) return nvgTextBreakLinesUnchecked(ctx, string, end, breakRowWidth, rows, maxRows);
  const AtDesignScale design(ctx);
  return nvgTextBreakLinesUnchecked(ctx, string, end, breakRowWidth, rows, maxRows);
}

void nvgTextBoxBounds(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end,
                      float* bounds)
{
  CoverText(ctx, string, end);
  if (!Shrunk(ctx)) return nvgTextBoxBoundsUnchecked(ctx, x, y, breakRowWidth, string, end, bounds);
  const AtDesignScale design(ctx);
  nvgTextBoxBoundsUnchecked(ctx, x, y, breakRowWidth, string, end, bounds);
}

// NanoVG's text box, row by row; shrunk, its rows are broken and drawn with the 1x layout.
void nvgTextBox(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end)
{
  CoverText(ctx, string, end);
  if (!Shrunk(ctx) || CurrentFont(ctx) < 0) return nvgTextBoxUnchecked(ctx, x, y, breakRowWidth, string, end);
  const int align = CurrentTextAlign(ctx);
  float lineHeight = 0.f;
  {
    const AtDesignScale design(ctx);
    nvgTextMetrics(ctx, nullptr, nullptr, &lineHeight);
  }
  lineHeight *= CurrentLineHeight(ctx);
  nvgTextAlign(ctx, NVG_ALIGN_LEFT | (align & ~kHorizontalAlign));
  NVGtextRow rows[2];
  for (int n; (n = nvgTextBreakLines(ctx, string, end, breakRowWidth, rows, 2)) > 0; string = rows[n - 1].next) {
    for (int i = 0; i < n; ++i, y += lineHeight) {
      if (align & NVG_ALIGN_LEFT)
        DrawAtDesignLayout(ctx, x, y, rows[i].start, rows[i].end);
      else if (align & NVG_ALIGN_CENTER)
        DrawAtDesignLayout(ctx, x + 0.5f * (breakRowWidth - rows[i].width), y, rows[i].start, rows[i].end);
      else if (align & NVG_ALIGN_RIGHT)
        DrawAtDesignLayout(ctx, x + breakRowWidth - rows[i].width, y, rows[i].start, rows[i].end);
    }
  }
  nvgTextAlign(ctx, align);
}

}  // extern "C"
