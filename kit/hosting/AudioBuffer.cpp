/*
 * Measures a buffer's level and finds where two buffers differ most, reading the samples as double
 * and keeping no state between calls.
 */
#include "AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvhost {

double RmsDbfs(const AudioBuffer& buffer)
{
  double sum = 0.0;
  int64_t count = 0;
  for (const auto& channel : buffer.channels) {
    for (float s : channel) sum += double(s) * double(s);
    count += int64_t(channel.size());
  }
  // Without this an empty buffer would divide 0 by 0. A constant 0.5 gives 10 * log10(0.25), about
  // -6.02.
  if (count == 0 || sum <= 0.0) return -std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(sum / double(count));
}

BufferDifference LargestDifference(const AudioBuffer& a, const AudioBuffer& b)
{
  BufferDifference worst;
  const int channels = std::min(a.NumChannels(), b.NumChannels());
  const int64_t frames = std::min(a.NumFrames(), b.NumFrames());
  for (int c = 0; c < channels; ++c) {
    for (int64_t i = 0; i < frames; ++i) {
      const double d = std::abs(double(a.channels[size_t(c)][size_t(i)]) - double(b.channels[size_t(c)][size_t(i)]));
      // Strictly greater, so among equal differences the first one stays, by channel and then by
      // frame.
      if (d > worst.largest) worst = {d, c, i};
    }
  }
  return worst;
}

}  // namespace kvhost
