/*
 * Turns a group's hit list into gain segments once, then answers gain lookups by binary search.
 * Build makes an anchor for each hit that does not count as bleed, then a ramp into each anchor
 * and, when hold is finite and there is room, one back to unity. ValueAt relies on the segments
 * ascending by start, so the hits must come in position order.
 */
#include "GainEnvelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "HitGain.h"

namespace brakkor {

GainEnvelope GainEnvelope::Build(const std::vector<Hit>& hits, const GroupLevelSettings& s, double fs)
{
  GainEnvelope env;
  env.outputGain = std::pow(10.0f, s.output * 0.05f);
  env.bypass = s.bypass;
  const int64_t fadeSamples = std::max<int64_t>(1, MsToSamples(s.fade, fs));
  const int64_t holdSamples = MsToSamples(std::max(s.hold, 0.0f), fs);
  const int64_t recoverySamples = std::max<int64_t>(1, MsToSamples(std::max(s.recovery, 0.1f), fs));
  const bool holdFinite = s.hold < 500.0f;

  struct Anchor {
    int64_t position;
    float gain;
  };
  std::vector<Anchor> anchors;
  anchors.reserve(hits.size());
  for (const Hit& h : hits) {
    if (h.CountsAsBleed()) continue;
    // An inactive hit still anchors 0 dB, so the gain of the hit before it does not run on across
    // it.
    const float g = h.active ? HitGainDb(s, HitLevelDb(s, h), h.levellingOverride, h.manualLevel) : 0.0f;
    anchors.push_back({h.position, std::pow(10.0f, g * 0.05f)});
  }
  if (anchors.empty()) return env;

  // The ramp takes at most half the distance to the previous hit: with a 48-sample fade, hits 60
  // samples apart get 30.
  const auto fadeIn = [fadeSamples](int64_t p, int64_t prevPos) {
    return std::min(std::max((p - prevPos) / 2, int64_t(1)), fadeSamples);
  };
  env.segments.reserve(anchors.size() * 2);
  int64_t prevPos = -2 * fadeSamples;
  float prevGain = 1.0f;
  for (size_t i = 0; i < anchors.size(); ++i) {
    const auto [p, a] = anchors[i];
    env.segments.push_back({p - fadeIn(p, prevPos), p, prevGain, a});
    prevGain = a;
    prevPos = p;
    if (!holdFinite || !(std::fabs(a - 1.0f) > 1e-6f)) continue;
    std::optional<int64_t> nextStart;
    if (i + 1 < anchors.size()) nextStart = anchors[i + 1].position - fadeIn(anchors[i + 1].position, p);
    const int64_t holdEnd = p + (holdSamples > 0 ? holdSamples : 1);
    // With less than a fade's room before the next ramp there is no recovery; the gain holds until
    // that ramp, which starts from it.
    const int64_t room = nextStart ? *nextStart - holdEnd : recoverySamples;
    if (room >= fadeSamples) {
      env.segments.push_back({holdEnd, holdEnd + std::min(room, recoverySamples), a, 1.0f});
      prevGain = 1.0f;
    }
  }
  return env;
}

float GainEnvelope::ValueAt(int64_t t) const
{
  if (bypass) return 1.0f;
  if (segments.empty()) return outputGain;
  auto it = std::upper_bound(segments.begin(), segments.end(), t,
                             [](int64_t x, const EnvelopeSegment& s) { return x < s.start; });
  if (it == segments.begin()) return outputGain;
  const EnvelopeSegment& s = *(it - 1);
  if (t >= s.end) return s.toGain * outputGain;
  const float x = float(t - s.start) / float(s.end - s.start);
  return (s.fromGain + (s.toGain - s.fromGain) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * x))) *
         outputGain;
}

}  // namespace brakkor
