/*
 * Sends each module kind to its drawer or software painter and decides between the modern and
 * vintage looks. DrawModuleContent publishes the colours and the pass in file-level variables,
 * runs one drawer and puts them back, so drawers read them through the accessors instead of
 * parameters. PaintModuleLayer fills the painted layers of modern modules and publishes nothing.
 * Both ask DrawsInTwoPasses, which keeps backdrop and live pass agreed on who draws what. The
 * shared variables have no lock, so all drawing belongs on one thread.
 */
#include "ModuleDrawers.h"

#include <algorithm>

#include "ColourSettings.h"
#include "VintageKit.h"

namespace glimra_modules {

// An override of 0 forces the modern look even when the default skin is 1, while -1 or a kind
// outside the colour table falls back to the default.
bool ModuleLookIsVintage(const ColourSettings& colours, int kind)
{
  if (kind >= 0 && kind < kColourKinds && colours.moduleSkin[size_t(kind)] >= 0)
    return colours.moduleSkin[size_t(kind)] == 1;
  return colours.skin == 1;
}

namespace {

// Borrowed from the caller for the length of one DrawModuleContent call and null in between.
const ColourSettings* gColours = nullptr;
const ModuleMeters* gFrameMeters = nullptr;
DrawPass gPass = DrawPass::Whole;

}  // namespace

bool DrawsInTwoPasses(const ColourSettings& colours, int kind) { return !ModuleLookIsVintage(colours, kind); }

bool PaintModuleLayer(int kind, const ViewState& s, const ViewLayout& l, const ColourSettings& colours,
                      const ModuleMeters& m, float scale, const uint8_t* base, size_t stride)
{
  if (kind < 0 || kind >= kModuleKindCount || !DrawsInTwoPasses(colours, kind)) return false;
  CurveRaster& raster = m.painted[size_t(kind)].raster;
  // Kinds without a case have no software-painted part, so their false tells the caller there is
  // no layer to use.
  switch (kind) {
    case 0: return PaintSpectrumCurves(s, l, colours, scale, raster, base, stride);
    case 4: return PaintGoniometerGlow(s, l, m.goniometer, scale, raster, base, stride);
    case 5: return PaintScopeTraces(s, l, colours, m.scope, scale, raster, base, stride);
    case 6: return PaintSpectrogram(s, l, m.spectrogram, scale, raster, base, stride);
    case 7: return PaintStereoSpectrum(s, l, m.stereoSpectrum, scale, raster, base, stride);
    case 9: return PaintPhaseCurve(s, l, colours, scale, raster, base, stride);
    default: return false;
  }
}

bool PaintModuleImage(const ViewState& s, const ViewLayout& l, int kind, const ViewRect& plot, const RasterImage& image,
                      float scale, CurveRaster& raster, const uint8_t* base, size_t stride)
{
  // The negated comparisons turn away NaN sizes and scales as well as zero and negative ones.
  if (!image.rgba || image.width < 1 || image.height < 1 || !(plot.w > 0 && plot.h > 0) || !(scale > 0)) return false;
  const ViewRect& F = l.moduleFrame[std::clamp(kind, 0, kModuleKindCount - 1)];
  // The clip is the plot cut by the window and by the frame grown 1 unit, the same margin as the
  // scissor in DrawModuleContent. With plot.x 10 and F.x 14 it starts at 13.
  const float x0 = std::max({plot.x, F.x - 1, 0.0f}), y0 = std::max({plot.y, F.y - 1, 0.0f});
  const float x1 = std::min({plot.x + plot.w, F.x + F.w + 1, s.width});
  const float y1 = std::min({plot.y + plot.h, F.y + F.h + 1, s.height});
  if (!(x1 > x0 && y1 > y0)) return false;
  raster.BeginClipped(x0 * scale, y0 * scale, x1 * scale, y1 * scale, base, stride);
  // The fill takes the whole plot rather than the clip, so a cut frame hides part of the picture
  // without squeezing it.
  raster.FillRect(plot.x * scale, plot.y * scale, (plot.x + plot.w) * scale, (plot.y + plot.h) * scale, image);
  return true;
}

bool LayoutDrawsInTwoPasses(const ViewLayout& l, const ColourSettings& colours)
{
  // One vintage module is enough for false; a layout without modules gives true.
  for (const ModuleRect& m : l.modules)
    if (!DrawsInTwoPasses(colours, m.kind)) return false;
  return true;
}

void SetDrawPass(DrawPass pass) { gPass = pass; }
DrawPass CurrentDrawPass() { return gPass; }

void SetFrameMeters(const ModuleMeters* meters) { gFrameMeters = meters; }
const ModuleMeters* FrameMeters() { return gFrameMeters; }

const ColourSettings& CurrentModuleColours()
{
  static const ColourSettings defaults;
  return gColours ? *gColours : defaults;
}

NVGcolor PaletteColour(const ColourSettings& colours, int kind, int index, float alpha)
{
  // Both indices are clamped, so a wrong one picks the nearest entry instead of reading outside
  // the table.
  const Rgb c = colours.moduleColours[size_t(std::clamp(kind, 0, kColourKinds - 1))]
                                     [size_t(std::clamp(index, 0, kColourCount - 1))];
  return nvgRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
}

// Works only inside DrawModuleContent; elsewhere it yields the default palette. Painters reached
// through PaintModuleLayer must therefore use the overload that takes the colours.
NVGcolor PaletteColour(const ViewState& s, int kind, int index, float alpha)
{
  (void)s;
  return PaletteColour(CurrentModuleColours(), kind, index, alpha);
}

float FirstHeaderButtonX(const ViewLayout& l, int kind) { return l.moduleCloseButton[kind].x; }

void DrawModuleContent(NVGcontext* vg, const ViewState& s, const ViewLayout& l, int kind, const ColourSettings& colours,
                       const ModuleMeters* meters)
{
  if (kind < 0 || kind >= kModuleKindCount) return;
  // The layout shares a small window by weight, down to frames smaller than the parts a drawer places by fixed
  // offsets: those are cut at the frame (and the vintage rim 1 px around it) instead of covering the neighbours
  // and the header. The drawers' own scissors intersect with this one.
  const ViewRect& F = l.moduleFrame[kind];
  nvgIntersectScissor(vg, F.x - 1, F.y - 1, F.w + 2, F.h + 2);
  static const ModuleMeters silence;
  const ModuleMeters& m = meters ? *meters : silence;
  const bool vintage = ModuleLookIsVintage(colours, kind);
  const DrawPass pass = gPass;
  // A vintage module skips the backdrop pass. In the live pass it switches to Whole, so DrawsStill
  // and DrawsMoving both hold and its drawer paints everything.
  if (!DrawsInTwoPasses(colours, kind)) {
    if (pass == DrawPass::Backdrop) return;
    gPass = DrawPass::Whole;
  }
  gColours = &colours;
  SetVintageDetails(
      VintageDetailsFrom(colours.vintageWear, colours.vintageGlow, colours.vintageLamp, colours.vintageFlicker));
  switch (kind) {
    case 0:
      vintage ? DrawVintageSpectrumModule(vg, s, l) : DrawSpectrumModule(vg, s, l, m);
      break;
    case 1:
      vintage ? DrawLoudnessVintage(vg, s, l, m.loudness) : DrawLoudnessModern(vg, s, l, m.loudness);
      break;
    case 2:
      vintage ? DrawVintageVuMeterModule(vg, s, l) : DrawVuMeterModule(vg, s, l);
      break;
    case 3:
      vintage ? DrawVintageLevelModule(vg, s, l, m.level) : DrawLevelModule(vg, s, l, m.level);
      break;
    case 4:
      vintage ? DrawPhaseScopeVintage(vg, s, l, m.goniometer) : DrawGoniometerModern(vg, s, l, m.goniometer, m.painted[4]);
      break;
    case 5:
      vintage ? DrawOscilloscopeVintage(vg, s, l, m.scope) : DrawOscilloscopeModern(vg, s, l, m.scope, m.painted[5]);
      break;
    case 8:
      vintage ? DrawSurroundVintage(vg, s, l, m.level) : DrawSurroundModern(vg, s, l, m.level);
      break;
    case 9:
      vintage ? DrawPhaseCorrelationVintage(vg, s, l, m.level)
              : DrawPhaseCorrelationModern(vg, s, l, m.level, m.phaseHistory, m.painted[9]);
      break;
    case 6:
      vintage ? DrawSpectrogramVintage(vg, s, l, m.spectrogram) : DrawSpectrogramModern(vg, s, l, m.spectrogram, m.painted[6]);
      break;
    case 7:
      vintage ? DrawStereoSpectrumVintage(vg, s, l, m.stereoSpectrum)
              : DrawStereoSpectrumModern(vg, s, l, m.stereoSpectrum, m.painted[7]);
      break;
  }
  // The next module must see the frame's own pass again, not the Whole set for a vintage one.
  gPass = pass;
  gColours = nullptr;
}

}  // namespace glimra_modules
