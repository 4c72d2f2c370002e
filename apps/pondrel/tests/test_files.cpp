/*
 * Makes the tests' input: temporary folders, WAV files computed sample by sample, and small text
 * files. Both public WAV writers go through writeWav, which writes the header and calls the sample
 * function frame by frame, channel by channel, while their own encoder turns each value into
 * bytes. Numbers are split into bytes by shifting, so the files are little-endian on every host.
 */
#include "test_files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <vector>

namespace pondrel::test {

namespace {

void put16(std::ofstream& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A canonical WAV file: `format` 1 (PCM) or 3 (IEEE float), each sample's bytes appended by `encode`.
void writeWav(const std::filesystem::path& file, std::uint16_t format, std::uint32_t sampleBytes,
              std::uint32_t sampleRate, std::uint32_t channels, std::uint64_t frames, const SampleFunction& sample,
              const std::function<void(std::vector<char>&, double)>& encode) {
  std::ofstream out(file, std::ios::binary);
  const auto frameBytes = channels * sampleBytes;
  // The header holds sizes in 32 bits, so the data plus 36 bytes must stay below 4 GiB.
  const auto dataBytes = static_cast<std::uint32_t>(frames * frameBytes);
  out.write("RIFF", 4);
  // 36 counts what follows this field before the samples: 4 for WAVE, 8 + 16 for the fmt chunk and
  // 8 for the data chunk's header.
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, format);
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, sampleRate);
  // Bytes per second: 48000 Hz stereo at 3 bytes a sample gives 48000 * 6 = 288000.
  put32(out, sampleRate * frameBytes);
  put16(out, static_cast<std::uint16_t>(frameBytes));
  put16(out, static_cast<std::uint16_t>(8 * sampleBytes));
  out.write("data", 4);
  put32(out, dataBytes);
  std::vector<char> bytes;
  bytes.reserve(dataBytes);
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (std::uint32_t ch = 0; ch < channels; ++ch) encode(bytes, sample(f, ch));
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TempDir::TempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("pondrel-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure there instead of throwing, which in a
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeWav24(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint32_t channels,
                std::uint64_t frames, const SampleFunction& sample) {
  writeWav(file, 1, 3, sampleRate, channels, frames, sample, [](std::vector<char>& bytes, double value) {
    // The scale is 2^23 - 1 on both sides, so -1.0 becomes -8388607, stored as 01 00 80. Without
    // the clamp, larger values would wrap round when cut to three bytes.
    const auto integer = static_cast<std::int32_t>(std::lround(std::clamp(value, -1.0, 1.0) * 8388607.0));
    bytes.push_back(static_cast<char>(integer & 0xff));
    bytes.push_back(static_cast<char>((integer >> 8) & 0xff));
    bytes.push_back(static_cast<char>((integer >> 16) & 0xff));
  });
}

void writeWavFloat(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint32_t channels,
                   std::uint64_t frames, const SampleFunction& sample) {
  writeWav(file, 3, 4, sampleRate, channels, frames, sample, [](std::vector<char>& bytes, double value) {
    // Copies the bit pattern, so NaN and infinity keep theirs; 1.0 is 0x3f800000, stored as 00 00
    // 80 3f.
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  });
}

SampleFunction sine(double frequency, double dbfs, std::uint32_t sampleRate) {
  // -20 dBFS gives an amplitude of 0.1.
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  return [=](std::uint64_t frame, std::uint32_t) {
    return amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / sampleRate);
  };
}

bool runFfmpeg(const std::string& arguments) {
  // The line goes through the shell, so callers must quote paths with spaces; -nostdin keeps
  // ffmpeg from waiting for input and -y from asking before it overwrites.
  const std::string command = std::string(PONDREL_FFMPEG) + " -nostdin -hide_banner -loglevel error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text can be read back at once.
  std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty string, just like an empty file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pondrel::test
