#pragma once
// WAV files: reads 16/24/32-bit PCM and 32/64-bit float (plain or extensible format), writes 32-bit float.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/hosting/AudioBuffer.h"

namespace kvhost {

// Throws HostError naming the file and what is wrong with it.
AudioBuffer ReadWav(const std::string& path);
AudioBuffer ParseWav(const std::vector<uint8_t>& bytes);  // the message lacks the file name
void WriteWavFloat(const std::string& path, const AudioBuffer& buffer);

}  // namespace kvhost
