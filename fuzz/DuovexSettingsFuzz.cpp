// KV Duovex's settings.txt on the bytes of one file: read, written back and read again to the same record; never a
// crash.

#include <cstdint>
#include <cstdio>
#include <string>

#include "Settings.h"
#include "FuzzCheck.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string& ScratchFile()
{
  static const std::string path = (kelvara::test::ProcessTempFolder() / "settings.txt").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const kelvara::Settings read = kelvara::Settings::Load(ScratchFile());
  if (!kelvara::Settings::Save(read, ScratchFile())) return 0;
  const kelvara::Settings again = kelvara::Settings::Load(ScratchFile());
  Check(again.theme == read.theme);
  // A path holding a line break is written empty; every other one comes back as it was.
  const bool plain = read.defaultPreset.string().find_first_of("\r\n") == std::string::npos;
  Check(!plain || again.defaultPreset == read.defaultPreset);
  Check(again.presetDir == read.presetDir || read.presetDir.string().find_first_of("\r\n") != std::string::npos ||
        read.presetDir.empty());
  return 0;
}
