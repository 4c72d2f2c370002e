#pragma once
// Turns the measurements of a learning session into one time-and-phase correction per track: reliable pairs are
// linked into groups along a maximum spanning forest, each group gets a reference, and every track a delay,
// polarity and all-pass bands relative to it.
#include <cstdint>
#include <vector>

#include "SessionAnalysis.h"
#include "shared/CorrectionSettings.h"
#include "shared/PhaseResult.h"

namespace zendrel {

struct SolverSettings {
  double maxLagMs = 20.0;
  bool fitBands = true;
  float minBandGainDb = 0.3f;
  float minPeakRatio = 1.4f;
  float minCoherence = 0.15f;
  float minSeconds = 5.0f;

  static SolverSettings Final() { return {}; }
  static SolverSettings Trial()
  {
    SolverSettings s;
    s.fitBands = false;
    return s;
  }
};

// Per-track facts from the track list; an array shorter than the track count counts as absent.
struct SolverTrackInfo {
  std::vector<int32_t> pairOfTrack;
  int32_t forcedReference = -1;
  std::vector<int32_t> micRole;
  std::vector<int32_t> drumPart;
};

struct PairRecord {
  int32_t trackA = 0, trackB = 0;
  kelvara::PhaseResult result;
  double score = 0.0;
};

struct TrackAlignment {
  int32_t groupIndex = -1;
  bool isReference = false;
  float relativeDelay = 0.0f;  // samples, positive = later than the reference
  int32_t groupQuality = 0;
  kelvara::CorrectionSettings settings;
};

// The same pair seen with A and B swapped.
kelvara::PhaseResult MirrorPhaseResult(const kelvara::PhaseResult& result);

std::vector<TrackAlignment> SolveAlignment(const SessionAnalysis& analysis, const SolverSettings& settings,
                                           const SolverTrackInfo& trackInfo);

}  // namespace zendrel
