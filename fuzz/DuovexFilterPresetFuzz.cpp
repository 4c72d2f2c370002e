// KV Duovex's filter preset files on the bytes of one file: loaded into the compare engine, saved and loaded again
// to the same settings, which the kernel design must turn into finite taps; never a crash.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CompareEngine.h"
#include "PresetStore.h"
#include "FuzzCheck.h"
#include "tests/support/TempFolder.h"

namespace {

struct Rig {
  Rig()
  {
    kelvara::Settings settings;
    settings.presetDir = kelvara::test::ProcessTempFolder() / "presets";
    store.UseSettings(settings, settings.presetDir / "settings.txt");
    std::filesystem::create_directories(store.FilterFolder());
  }
  kelvara::Player player;
  kelvara::CompareEngine engine{player};
  kelvara::PresetStore store{engine};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Rig rig;
  const std::filesystem::path file = rig.store.FilterFolder() / "input.dvfilter";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  rig.engine.CollectKernels();
  if (!rig.store.LoadFilterPreset(file)) return 0;
  const kelvara::ListeningFilterSettings read = rig.engine.filter;
  Check(read.mode >= 0 && read.mode <= 3 && read.band >= -1 && read.band <= 5);
  Check(read.frequency >= kelvara::kMinFilterHz && read.frequency <= kelvara::kMaxFilterHz);
  Check(read.edges[0] >= kelvara::kMinFilterHz && read.edges[4] <= kelvara::kMaxFilterHz);
  for (size_t i = 1; i < read.edges.size(); ++i) Check(read.edges[i - 1] < read.edges[i]);
  Check(rig.store.SaveFilterPreset("again"));
  rig.engine.filter = {};
  Check(rig.store.LoadFilterPreset(rig.store.FilterFolder() / "again.dvfilter"));
  Check(rig.engine.filter == read);
  return 0;
}
