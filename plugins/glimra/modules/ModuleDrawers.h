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
// The view's meters for the frame being drawn (null outside a frame); the view sets them around its frame.
void SetFrameMeters(const ModuleMeters* meters);
const ModuleMeters* FrameMeters();
// The colour settings of the module being drawn, set by DrawModuleContent for its drawer.
const ColourSettings& CurrentModuleColours();

// The module's palette colour (colours.cfg key order) at an alpha.
NVGcolor PaletteColour(const ViewState& s, int kind, int index, float alpha = 1.0f);
// The left edge of the module's first header button.
float FirstHeaderButtonX(const ViewLayout& l, int kind);

void DrawVuMeterModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawVintageVuMeterModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawLoudnessModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LoudnessReadout& d);
void DrawGoniometerModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const GoniometerData& d);
void DrawPhaseScopeVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const GoniometerData& d);
void DrawOscilloscopeModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const ScopeData& d);
void DrawOscilloscopeVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const ScopeData& d);
void DrawLevelModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawVintageLevelModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawSurroundModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawSurroundVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawPhaseCorrelationModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d,
                                PhaseHistoryImage& history);
void DrawPhaseCorrelationVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LevelDisplayData& d);
void DrawLoudnessVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const LoudnessReadout& d);

void DrawSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawVintageSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawSpectrogramModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const SpectrogramImage& image);
void DrawSpectrogramVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const SpectrogramImage& image);
void DrawStereoSpectrumModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l,
                              const StereoSpectrumImage& image);
void DrawStereoSpectrumVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l,
                               const StereoSpectrumImage& image);
// Frequency and time labels around the spectrogram's plot.
void DrawSpectrogramAxes(NVGcontext* vg, const ViewState& s, const ViewRect& plot, NVGcolor colour);

}  // namespace glimra_modules
