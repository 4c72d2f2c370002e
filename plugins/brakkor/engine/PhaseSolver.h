#pragma once
// Time offset, polarity and residual phase of drum microphones against each other. Every track of a linked set is
// advanced (read earlier) to line up with the set's earliest track.
#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

#include "DocumentModel.h"
#include "shared/Fft.h"
#include "shared/PhaseResult.h"

namespace brakkor {

struct PhaseJob {
  std::vector<const float*> channels;  // raw planar samples of the track
  int64_t length = 0;
  int64_t timelinePosition = 0;  // playback sample of the track's sample 0
  bool trigger = false;
  int32_t drumGroup = 0;  // 0: none
};

inline constexpr int kMaxPhaseTracks = 16;
inline constexpr int kMaxPhaseWindows = 1600;

// Mics of one drum: their plain cross spectrum is accumulated besides the pair analysis, since its correlation
// peak finds offset and polarity even where the phase-transform weighting of near-identical mics is flat.
class GroupPairSet {
public:
  // `selected` are job indices; the set's own track indices are positions in that list.
  void Init(const std::vector<PhaseJob>& jobs, const std::vector<int>& selected, double sampleRate);
  // windows[i]: selected track i's 8192 samples of this window, or null when it is absent.
  void Accumulate(const std::vector<const float*>& windows);
  bool HasPair(int a, int b) const { return FindPair(a, b) != nullptr; }
  // Offset and polarity of b against a from the accumulated correlation; fewer than 8 windows leave r invalid.
  void Match(int a, int b, double maxLagMs, kelvara::PhaseResult& r) const;

private:
  struct Pair {
    int a = 0, b = 0;
    std::vector<std::complex<double>> cross;
    int windows = 0;
  };
  const Pair* FindPair(int a, int b) const;

  double sampleRate = 48000.0;
  std::vector<Pair> pairs;
  std::vector<bool> inPair;
  kelvara::Fft fft;
  std::vector<float> window;
  std::vector<std::vector<std::complex<float>>> spectra;
  mutable std::vector<std::complex<float>> scratch;
};

// One result per job; an empty list when cancelled. Progress runs to 0.95 over the windows and 1 at the end.
std::vector<TrackPhaseSettings> SolvePhase(const std::vector<PhaseJob>& jobs, double sampleRate,
                                           const std::atomic<bool>& cancel, std::atomic<float>& progress);

}  // namespace brakkor
