#pragma once
// The measurements of one learning session: a spectrum frame per track, a pair analysis per unordered track pair
// and the transient matcher; and the session record that owns them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TransientMatcher.h"
#include "shared/BlockAnalysis.h"
#include "shared/PairAnalysis.h"
#include "shared/PhaseResult.h"

namespace zendrel {

inline constexpr int kMaxSessionTracks = 16;

class SessionAnalysis {
public:
  void Init(int trackCount, double sampleRate);
  // Index of pair (l, m), l < m: (0,1), (0,2), ..., (1,2), ...
  int PairIndex(int l, int m) const { return l * (trackCount - 1) - l * (l + 1) / 2 + m - 1; }
  // The verdict on pair (l, m), l < m, A = l; the transient estimate stands in where the spectral one is weak or
  // where a close drum microphone meets an overhead or room microphone.
  kelvara::PhaseResult EvaluatePair(int l, int m, double maxLagMs, const std::vector<int32_t>& micRole,
                                    bool allowTransient) const;

  int32_t trackCount = 0;
  double sampleRate = 48000.0;
  int32_t windowsAnalysed = 0;
  TransientMatcher transients;
  kelvara::BlockAnalyzer analyzer;
  std::vector<kelvara::SpectrumFrame> frames;
  std::vector<std::unique_ptr<kelvara::PairAnalysis>> pairs;
};

struct LearningSession {
  std::vector<int32_t> slots;
  std::vector<int32_t> pairOfTrack;
  int32_t forcedReference = -1;
  std::vector<int32_t> micRole;
  std::vector<int32_t> drumPart;
  double nextCheckSeconds = 1.0;
  int32_t solutionId = 0;
  int32_t placedCount = 0;
  double placedSince = 0.0;
  SessionAnalysis analysis;
  int64_t readPosition = -1;
  double sampleRate = 48000.0;
  double heardSeconds = 0.0;
  int32_t idlePasses = 0;
  std::vector<std::vector<float>> windowBuffers;
};

}  // namespace zendrel
