#pragma once
// The module dispatcher and the drawers of the module kinds, each in the modern and the vintage look. Drawers
// read the view state and layout; the only state they keep is in the named caches of the vintage kit.
#include <nanovg.h>

#include "ColourSettings.h"
#include "ModuleMeters.h"
#include "ViewLayout.h"

namespace glimra_modules {

// The look of a kind: its override byte when not negative, else the default; 1 is vintage.
bool ModuleLookIsVintage(const ColourSettings& colours, int kind);

// Draws the module of `kind` clipped to its frame in the colours and look of the settings; the caller saves and
// restores the NanoVG state around the call. Without meters the modules show silence.
void DrawModuleContent(NVGcontext* vg, const ViewState& s, const ViewLayout& l, int kind,
                       const ColourSettings& colours, const ModuleMeters* meters = nullptr);
// What a frame draws. An editor window's frame comes in two passes: the still parts into a backdrop that the view
// keeps (and draws again only when they change), then at every frame what moves, over it; every other render draws
// the whole picture at once. A drawer that draws in two passes draws each part in the pass of its kind; the others
// are drawn whole with what moves.
enum class DrawPass { Whole, Backdrop, Live };
void SetDrawPass(DrawPass pass);
DrawPass CurrentDrawPass();
inline bool DrawsStill() { return CurrentDrawPass() != DrawPass::Live; }
inline bool DrawsMoving() { return CurrentDrawPass() != DrawPass::Backdrop; }
// The modern look's drawers draw in two passes; the vintage look's are drawn whole with what moves.
bool DrawsInTwoPasses(const ColourSettings& colours, int kind);
bool LayoutDrawsInTwoPasses(const ViewLayout& l, const ColourSettings& colours);

// The view's meters for the frame being drawn (null outside a frame); the view sets them around its frame.
void SetFrameMeters(const ModuleMeters* meters);
const ModuleMeters* FrameMeters();
// The colour settings of the module being drawn, set by DrawModuleContent for its drawer.
const ColourSettings& CurrentModuleColours();

// The module's palette colour (colours.cfg key order) at an alpha.
NVGcolor PaletteColour(const ViewState& s, int kind, int index, float alpha = 1.0f);
NVGcolor PaletteColour(const ColourSettings& colours, int kind, int index, float alpha = 1.0f);
// The left edge of the module's first header button.
float FirstHeaderButtonX(const ViewLayout& l, int kind);

void DrawVuMeterModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawVintageVuMeterModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawLoudnessModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LoudnessReadout& d);
void DrawGoniometerModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const GoniometerData& d,
                          CurveLayer& glow);
void DrawPhaseScopeVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const GoniometerData& d);
void DrawOscilloscopeModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const ScopeData& d,
                            CurveLayer& traces);
void DrawOscilloscopeVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const ScopeData& d);
void DrawLevelModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawVintageLevelModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawSurroundModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawSurroundVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawPhaseCorrelationModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d,
                                PhaseHistoryImage& history, CurveLayer& curve);
void DrawPhaseCorrelationVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawLoudnessVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LoudnessReadout& d);

void DrawSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const ModuleMeters& m);
// The modern spectrum paints its curves in colours by level, anchored on the curve state's mean level.
bool SpectrumPaintsByLevel(const ViewState& s, const ColourSettings& colours);
// The pointer is over the spectrum's plot: its readout shows, and the keyboard lights the note under it.
bool SpectrumShowsReadout(const ViewState& s, const ViewLayout& l);
// The modern spectrum's curves, hold and average painted in software at `scale` device pixels per unit over their
// clip (the plot and 6 units beside and above it): over `base` (the frame's pixels, RGBA rows `stride` bytes apart
// from the device origin) or over nothing. False when there is nothing to paint.
bool PaintSpectrumCurves(const ViewState& s, const ViewLayout& l, const ColourSettings& colours, float scale,
                         CurveRaster& raster, const uint8_t* base = nullptr, size_t stride = 0);
// The same for the oscilloscope's traces (its plot) and the phase correlation's curve (its plot and 3 units above
// and below); the bands of its bar display are drawn as they are.
bool PaintScopeTraces(const ViewState& s, const ViewLayout& l, const ColourSettings& colours, const ScopeData& d,
                      float scale, CurveRaster& raster, const uint8_t* base = nullptr, size_t stride = 0);
bool PaintPhaseCurve(const ViewState& s, const ViewLayout& l, const ColourSettings& colours, float scale,
                     CurveRaster& raster, const uint8_t* base = nullptr, size_t stride = 0);
// The pictures' images the same way, sampled as the renderer samples an image pattern: the goniometer's glow (its
// square), the spectrogram and the stereo spectrum (their plots). A software renderer samples an image dearly per
// pixel; here the picture comes in with the backdrop.
bool PaintGoniometerGlow(const ViewState& s, const ViewLayout& l, const GoniometerData& d, float scale,
                         CurveRaster& raster, const uint8_t* base = nullptr, size_t stride = 0);
bool PaintSpectrogram(const ViewState& s, const ViewLayout& l, const SpectrogramImage& image, float scale,
                      CurveRaster& raster, const uint8_t* base = nullptr, size_t stride = 0);
bool PaintStereoSpectrum(const ViewState& s, const ViewLayout& l, const StereoSpectrumImage& image, float scale,
                         CurveRaster& raster, const uint8_t* base = nullptr, size_t stride = 0);
// The module's painted part in a frame drawn whole: `paint(scale, raster)` paints it into the layer at the
// transform's scale, over nothing, and the layer is shown. In a window's live pass the backdrop holds it already.
template <typename Paint>
void DrawPaintedLayer(NVGcontext* vg, CurveLayer& layer, Paint paint)
{
  if (CurrentDrawPass() != DrawPass::Whole) return;
  float xform[6];
  nvgCurrentTransform(vg, xform);
  if (paint(xform[0], layer.raster)) DrawCurveLayer(vg, layer);
}
// The image over `plot`, clipped where the module's drawer clips it (the plot within the frame's scissor) and to the
// window; false when nothing of it shows.
bool PaintModuleImage(const ViewState& s, const ViewLayout& l, int kind, const ViewRect& plot, const RasterImage& image,
                      float scale, CurveRaster& raster, const uint8_t* base, size_t stride);
// What a window's backdrop takes of the modern look's painted parts: the module's painting into its layer in the
// meters. False when the kind paints nothing now.
bool PaintModuleLayer(int kind, const ViewState& s, const ViewLayout& l, const ColourSettings& colours,
                      const ModuleMeters& m, float scale, const uint8_t* base, size_t stride);
void DrawVintageSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawSpectrogramModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const SpectrogramImage& image,
                           CurveLayer& layer);
void DrawSpectrogramVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const SpectrogramImage& image);
void DrawStereoSpectrumModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l,
                              const StereoSpectrumImage& image, CurveLayer& layer);
void DrawStereoSpectrumVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l,
                               const StereoSpectrumImage& image);
// Frequency and time labels around the spectrogram's plot.
void DrawSpectrogramAxes(NVGcontext* vg, const ViewState& s, const ViewRect& plot, NVGcolor colour);

}  // namespace glimra_modules
