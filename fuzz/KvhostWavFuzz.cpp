// WAV files as kvhost reads them for processing: a damaged file is refused with kvhost's error, and one it accepts
// gives at least one channel, all of the same length, at a positive sample rate.
#include <cstdint>
#include <vector>

#include "kvhost/HostError.h"
#include "kvhost/WavFile.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    const kvhost::AudioBuffer buffer = kvhost::ParseWav(bytes);
    Check(buffer.NumChannels() > 0 && buffer.sampleRate > 0.0);
    for (const auto& channel : buffer.channels) Check(channel.size() == buffer.channels[0].size());
  } catch (const kvhost::HostError&) {
  }
  return 0;
}
