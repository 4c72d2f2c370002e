#pragma once
// What the drawers show beyond the view state: the level values with their peak hold and crest factor, moved
// once per frame from the newest analysis copy. Owned by the view, UI thread only.
#include <limits>

namespace spectrum {
struct Snapshot;
}

namespace glimra_modules {

struct LevelDisplayData {
  static constexpr double kNone = -std::numeric_limits<double>::infinity();
  double peak[2] = {-240, -240}, rms[2] = {-240, -240}, clip[2] = {-240, -240}, tpMax[2] = {-240, -240};
  double peakHold[2] = {kNone, kNone};
  double crest[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  // Crest factor pieces: the 3-s held peak and the RMS averaged in the power domain.
  double holdTimer[2] = {}, crestPeak[2] = {kNone, kNone}, crestTimer[2] = {}, power[2] = {};

  // holdSeconds is Level Peak Hold (clamped to 0.5..10 s); dt the frame interval in seconds.
  void Update(const spectrum::Snapshot& snapshot, double holdSeconds, double dt);
  void Reset();
};

struct ModuleMeters {
  LevelDisplayData level;
};

}  // namespace glimra_modules
