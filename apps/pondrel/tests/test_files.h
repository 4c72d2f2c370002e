#pragma once
// Audio files and folders the tests make for themselves.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace pondrel::test {

// A fresh folder below the system's temporary folder, removed again by the destructor.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

// sample(frame, channel) in full scale -1..1, written as 24-bit PCM.
using SampleFunction = std::function<double(std::uint64_t frame, std::uint32_t channel)>;
void writeWav24(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint32_t channels,
                std::uint64_t frames, const SampleFunction& sample);
// The same as 32-bit float samples, written unclipped (NaN and infinity included).
void writeWavFloat(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint32_t channels,
                   std::uint64_t frames, const SampleFunction& sample);

// A sine of the given frequency whose peak lies at `dbfs`, the same in every channel.
SampleFunction sine(double frequency, double dbfs, std::uint32_t sampleRate);

// Runs the ffmpeg program quietly with these arguments; true when it succeeded.
bool runFfmpeg(const std::string& arguments);

void writeText(const std::filesystem::path& file, const std::string& text);
std::string readText(const std::filesystem::path& file);

}  // namespace pondrel::test
