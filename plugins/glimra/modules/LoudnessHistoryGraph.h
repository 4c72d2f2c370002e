#pragma once
// The loudness module's history: span, level grid and time axis rules shared by both looks, and the modern graph.
#include <string>
#include <vector>

#include <nanovg.h>

#include "LoudnessMeter.h"
#include "ModuleMeters.h"
#include "SpectrumCurves.h"

namespace glimra_modules {

// Seconds shown: 30, 60 or 300 by Loudness History; since reset the held seconds, at least 10.
double LoudnessHistorySpan(const ViewState& s, double historySeconds);
// Whether Loudness History shows a fixed span (not one that grows with the held seconds).
bool LoudnessHistorySpanFixed(const ViewState& s);
// The levels of the grid from the top down: every 6 LU (12 above a 40 LU range), on the target's multiples in LU
// mode and on 0 LUFS's otherwise.
std::vector<double> LoudnessGridLevels(const LoudnessScale& sc);
std::string LoudnessGridLabel(double level, const LoudnessScale& sc);

struct LoudnessTimeTick {
  double seconds;
  float x;
  std::string label;
  bool labelled;
};
// Ticks from NOW at the right edge leftwards, labels thinned to about 46 px apart.
std::vector<LoudnessTimeTick> LoudnessTimeTicks(double span, const ViewRect& graph);

// One series as polylines: a value of -199 or below breaks the line. x comes from the ages when there is one per
// value, else evenly from startX over coveredWidth. Always at least one (maybe empty) polyline.
std::vector<CurvePoints> BuildHistoryPolylines(const std::vector<float>& series, const std::vector<float>& ages,
                                               double span, const ViewRect& graph, float startX, float coveredWidth,
                                               const LoudnessScale& sc);

// The grid, the target band and their labels lie under the curves: still parts while the span is fixed, drawn with
// the curves while it grows with the history. Called in every pass; draws what the pass takes.
void DrawLoudnessHistoryGraph(NVGcontext* vg, const ViewState& s, const ViewRect& graph, const LoudnessReadout& d,
                              const LoudnessScale& sc);

}  // namespace glimra_modules
