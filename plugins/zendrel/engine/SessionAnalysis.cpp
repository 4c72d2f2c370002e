/*
 * Sets up one analysis per track pair and judges a pair from two sources. The spectral result is
 * kept when it is strong; otherwise the transient estimate replaces it if it passes its own
 * limits, and the spectral result is returned as it is if not.
 */
#include "SessionAnalysis.h"

#include <algorithm>

namespace zendrel {

void SessionAnalysis::Init(int n, double fs)
{
  trackCount = std::clamp(n, 0, kMaxSessionTracks);
  sampleRate = fs;
  frames.resize(size_t(trackCount));
  pairs.clear();
  for (int i = 0; i < trackCount; ++i)
    for (int j = i + 1; j < trackCount; ++j) {
      auto p = std::make_unique<kelvara::PairAnalysis>();
      p->Reset(fs);
      pairs.push_back(std::move(p));
    }
  windowsAnalysed = 0;
  transients.Init(trackCount, fs, kelvara::kAnalysisBlockSize, kelvara::kAnalysisHop);
}

kelvara::PhaseResult SessionAnalysis::EvaluatePair(int l, int m, double maxLagMs, const std::vector<int32_t>& micRole,
                                                   bool allowTransient) const
{
  kelvara::PhaseResult R;
  if (l < 0 || m <= l || m >= trackCount) return R;
  pairs[size_t(PairIndex(l, m))]->Evaluate(R, maxLagMs);

  const bool roles = int(micRole.size()) >= trackCount;
  const int cl = roles ? micRole[size_t(l)] : 0;
  const int cm = roles ? micRole[size_t(m)] : 0;
  // When a close microphone meets an overhead or room one, its own transients are used and even a
  // strong spectral result does not end the search.
  const bool preferL = cl == 1 && (cm == 2 || cm == 3);
  const bool preferM = cm == 1 && (cl == 2 || cl == 3);
  if (R.valid && R.peakRatio >= 2.0f && R.coherence >= 0.3f && !preferL && !preferM) return R;

  const TransientEstimate t1 = transients.TransientDelay(l, m, maxLagMs);
  TransientEstimate t2 = transients.TransientDelay(m, l, maxLagMs);
  // Measured with the tracks swapped, so the sign is turned back to the view from l.
  t2.delaySamples = -t2.delaySamples;
  auto value = [](const TransientEstimate& t) { return t.valid ? t.fraction * t.meanCorrelation : 0.0f; };
  const TransientEstimate& T = preferL ? t1 : preferM ? t2 : (value(t2) > value(t1) ? t2 : t1);
  const float q = value(T);
  const bool strong = q >= 0.3f && T.used >= 8;
  const bool weak = allowTransient && q >= 0.12f && T.fraction >= 0.4f && T.used >= 20;
  if (!T.valid || !(strong || weak)) return R;

  kelvara::PhaseResult out;
  out.valid = true;
  out.delaySamples = T.delaySamples;
  out.inverted = T.inverted;
  // Maps the fraction onto the peak ratio scale: 0.75 becomes 4.0.
  out.peakRatio = T.fraction * 4.0f + 1.0f;
  out.coherence = T.meanCorrelation;
  out.seconds = R.seconds;
  out.transientEstimate = true;
  // Quality 2 needs all the conditions before the question mark, among them 20 heard seconds.
  out.quality = strong && T.used >= 20 && T.meanCorrelation * T.fraction >= 0.45f && R.seconds >= 20.0f ? 2 : 1;
  return out;
}

}  // namespace zendrel
