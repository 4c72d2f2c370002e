// NanoVG from dpf-source, compiled here as it is (never copied), with its text calls renamed so that the kit's own
// definitions under NanoVG's names (NanoVGText.cpp) come first; and the few reads of its state they need.
#define nvgText nvgTextUnchecked
// The preprocessor replaces whole names only, so renaming nvgText leaves nvgTextBox alone and each
// call needs a define of its own. Calls between them inside nanovg.c are renamed too and stay
// within NanoVG.
#define nvgTextBox nvgTextBoxUnchecked
#define nvgTextBounds nvgTextBoundsUnchecked
#define nvgTextBoxBounds nvgTextBoxBoundsUnchecked
#define nvgTextGlyphPositions nvgTextGlyphPositionsUnchecked
#define nvgTextBreakLines nvgTextBreakLinesUnchecked
#include <nanovg.c>
#undef nvgText
#undef nvgTextBox
#undef nvgTextBounds
#undef nvgTextBoxBounds
#undef nvgTextGlyphPositions
#undef nvgTextBreakLines

#include "NanoVGText.h"

namespace iplug::igraphics {

// Reads the top of NanoVG's state stack, as the getters below do, so the answer follows nvgSave
// and nvgRestore.
int CurrentFont(NVGcontext* vg) { return nvg__getState(vg)->fontId; }

int CurrentTextAlign(NVGcontext* vg) { return nvg__getState(vg)->textAlign; }

float CurrentLineHeight(NVGcontext* vg) { return nvg__getState(vg)->lineHeight; }

float CurrentFontSize(NVGcontext* vg) { return nvg__getState(vg)->fontSize; }

float CurrentLetterSpacing(NVGcontext* vg) { return nvg__getState(vg)->letterSpacing; }

std::vector<int> FallbackFaces(NVGcontext* vg, int font)
{
  FONScontext* fs = vg->fontContext->fs;
  // Also catches the -1 of a state with no face set.
  if (font < 0 || font >= fs->nfonts) return {};
  const FONSfont* face = fs->fonts[font];
  return std::vector<int>(face->fallbacks, face->fallbacks + face->nfallbacks);
}

float LetterHeight(NVGcontext* vg, int font, unsigned codepoint)
{
  FONScontext* fs = vg->fontContext->fs;
  if (font < 0 || font >= fs->nfonts) return 0.f;
  stbtt_fontinfo* info = &fs->fonts[font]->font.font;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Glyph 0 is the face's missing-character glyph, whose box would pass for the letter's.
  if (stbtt_FindGlyphIndex(info, int(codepoint)) == 0 || !stbtt_GetCodepointBox(info, int(codepoint), &x0, &y0, &x1, &y1))
    return 0.f;
  // The scale is 1 / (ascent - descent): a top at 1200 units with ascent 1900 and descent -500
  // gives 0.5.
  return float(y1) * stbtt_ScaleForPixelHeight(info, 1.f);
}

float BaselineOffset(NVGcontext* vg, int font, int align)
{
  FONScontext* fs = vg->fontContext->fs;
  if (font < 0 || font >= fs->nfonts) return 0.f;
  const float scale = TextRasterScale(vg);
  // Fontstash keeps sizes in tenths of a pixel: size 14 at scale 1.5 gives 210.
  const short isize = short(nvg__getState(vg)->fontSize * scale * 10.0f);
  // The offset comes in raster pixels; dividing by the scale returns it to user units, and a zero
  // scale must not divide.
  return scale > 0.f ? fons__getVertAlign(fs, fs->fonts[font], align, isize) / scale : 0.f;
}

// Below 1 the text calls switch to the 1x layout; while AtDesignScale has the transform reset,
// this is the pixel ratio alone.
float TextRasterScale(NVGcontext* vg) { return nvg__getFontScale(nvg__getState(vg)) * vg->devicePxRatio; }

bool FaceHasGlyph(NVGcontext* vg, int font, unsigned codepoint, bool withFallbacks)
{
  FONScontext* fs = vg->fontContext->fs;
  if (font < 0 || font >= fs->nfonts) return false;
  FONSfont* face = fs->fonts[font];
  if (fons__tt_getGlyphIndex(&face->font, int(codepoint)) != 0) return true;
  // Goes one level deep: the fallbacks' own fallbacks are not searched.
  if (withFallbacks)
    for (int i = 0; i < face->nfallbacks; ++i)
      if (fons__tt_getGlyphIndex(&fs->fonts[face->fallbacks[i]]->font, int(codepoint)) != 0) return true;
  return false;
}

}  // namespace iplug::igraphics
