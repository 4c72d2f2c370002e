#pragma once
// Host blocks of any length handed to a float engine as stereo chunks of a fixed size: a mono input feeds both
// channels, no input is silence. Used by products whose engines run on short float blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/core/Plugin.h"

namespace iplug {

// The host's transport position as a whole sample, or -1 when stopped or not a finite number. Rounded: a position
// given in seconds (CLAP's fixed point) lands a hair below the sample, and a lost sample would read as a jump.
inline int64_t RoundedSamplePosition(bool running, double position)
{
  return running && std::isfinite(position) && std::fabs(position) < 9.0e18 ? std::llround(position) : -1;
}

// Calls process(channels, channelCount, frames, offset) once per chunk; channelCount is the outputs' (1 or 2).
template <int kChunkFrames, class Process>
void ProcessInFloatChunks(sample** inputs, sample** outputs, int nIn, int nOut, int nFrames,
                          float (&scratch)[2][kChunkFrames], Process&& process)
{
  nIn = std::clamp(nIn, 0, 2);
  nOut = std::clamp(nOut, 0, 2);
  const int work = std::max(nOut, 1);
  float* channels[2] = {scratch[0], scratch[1]};
  for (int offset = 0; offset < nFrames; offset += kChunkFrames) {
    const int n = std::min(kChunkFrames, nFrames - offset);
    for (int j = 0; j < work; ++j) {
      if (nIn == 0) {
        std::fill_n(scratch[j], n, 0.0f);
      } else {
        const sample* in = inputs[std::min(j, nIn - 1)] + offset;
        for (int k = 0; k < n; ++k) scratch[j][k] = float(in[k]);
      }
    }
    process(channels, work, n, offset);
    for (int j = 0; j < nOut; ++j)
      for (int k = 0; k < n; ++k) outputs[j][offset + k] = double(scratch[j][k]);
  }
}

}  // namespace iplug
