#pragma once
// Deinterleaved audio in memory: one vector per channel, all of the same length.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvhost {

struct AudioBuffer {
  double sampleRate = 48000.0;
  std::vector<std::vector<float>> channels;

  AudioBuffer() = default;
  AudioBuffer(int numChannels, int64_t numFrames, double rate)
      : sampleRate(rate), channels(size_t(numChannels), std::vector<float>(size_t(numFrames), 0.0f))
  {
  }
  int NumChannels() const { return int(channels.size()); }
  int64_t NumFrames() const { return channels.empty() ? 0 : int64_t(channels[0].size()); }
};

// RMS over every sample of every channel in dBFS; -infinity for silence or an empty buffer.
double RmsDbfs(const AudioBuffer& buffer);

// Where two buffers of the same shape differ most (largest absolute sample difference; 0 when identical).
struct BufferDifference {
  double largest = 0.0;
  int channel = 0;
  int64_t frame = 0;
};
// Buffers of different channel counts or lengths are compared over what they share.
BufferDifference LargestDifference(const AudioBuffer& a, const AudioBuffer& b);

}  // namespace kvhost
