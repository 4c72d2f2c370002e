#pragma once
// The gain curve of one drum group on the group's sample timeline: raised-cosine ramps that reach each hit's gain
// at its onset, hold it, and return to unity. Immutable once built; shared between the document and renderers.
#include <cstdint>
#include <vector>

#include "GroupSettings.h"
#include "HitDetector.h"

namespace brakkor {

struct EnvelopeSegment {
  int64_t start = 0;
  int64_t end = 0;
  float fromGain = 1.0f;
  float toGain = 1.0f;
};

struct GainEnvelope {
  std::vector<EnvelopeSegment> segments;  // ascending start
  float outputGain = 1.0f;
  bool bypass = false;

  // Hits with their overrides merged; sampleRate as the group's (callers pass 48000 for none).
  static GainEnvelope Build(const std::vector<Hit>& hits, const GroupLevelSettings& level, double sampleRate);
  float ValueAt(int64_t t) const;
};

}  // namespace brakkor
