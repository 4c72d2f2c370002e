#pragma once
// WAV and AIFF decoded whole into two float channels at the file's own rate. Every failure throws
// std::runtime_error with a short fixed text that the source list shows.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kelvara {

struct DecodedAudio {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  std::vector<float> left;
  std::vector<float> right;  // a copy of left for mono files
};

// frameLimit 0: 1800 s at the file's rate.
DecodedAudio ReadWav(const std::filesystem::path& path, uint64_t frameLimit = 0);
DecodedAudio ReadAiff(const std::filesystem::path& path, uint64_t frameLimit = 0);

}  // namespace kelvara
