// KV Duovex's WAV and AIFF readers and its FLAC and MP3 decoding on the bytes of one file. Each must give a record
// whose two channels are equally long and finite, or fail with its text; never crash, and never allocate by a size
// field what the file cannot hold (the test runs with a malloc limit).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "AudioFileReaders.h"
#include "FlacDecoder.h"
#include "Mp3Decoder.h"
#include "FuzzCheck.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string& ScratchFile()
{
  static const std::string path = (kelvara::test::ProcessTempFolder() / "audio").string();
  return path;
}

template <typename Reader>
void Read(Reader reader)
{
  try {
    // A small frame limit keeps a claimed long file from taking the fuzzer's memory.
    const kelvara::DecodedAudio audio = reader(ScratchFile(), 1 << 16);
    Check(audio.left.size() == audio.right.size() && audio.left.size() <= (1u << 16));
    for (size_t i = 0; i < audio.left.size(); ++i) Check(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i]));
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Read([](const std::filesystem::path& p, uint64_t limit) { return kelvara::ReadWav(p, limit); });
  Read([](const std::filesystem::path& p, uint64_t limit) { return kelvara::ReadAiff(p, limit); });
  Read([](const std::filesystem::path& p, uint64_t limit) { return kelvara::DecodeFlac(p, limit); });
  Read([](const std::filesystem::path& p, uint64_t limit) { return kelvara::DecodeMp3(p, limit); });
  return 0;
}
