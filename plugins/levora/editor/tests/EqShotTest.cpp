// A kvshot picture of the large EQ view: the piano's own bands with one selected, a band that the strings key from
// the piano, and the UNMASK menu open over the tracks that overlap the piano. The three instances' states (learned
// band levels and EQs) are written here by engines of a registry of the test's own and handed to kvshot.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine.h"
#include "Layout.h"
#include "tests/support/KvShotPicture.h"

namespace {

namespace fs = std::filesystem;
using namespace levora;
using kelvara::test::Picture;

eq::Band Bell(float hz, float gainDb)
{
  eq::Band b;
  b.used = true;
  b.frequencyHz = hz;
  b.gainDb = gainDb;
  return b;
}

// What a learned track saved: its loudness and third-octave levels, raised in the bands [first, last].
void Learned(Registry& reg, int slot, int first, int last)
{
  InstanceSlot& s = reg.slots[slot];
  s.measuredLufs = -20.0f;
  for (int b = 0; b < kNumBands; ++b) s.bandsDb[b] = b >= first && b <= last ? -22.0f : -70.0f;
}

// The plug-in's state chunk: the 20 parameters at their defaults, then the text state with its length.
void WriteState(const Engine& engine, const fs::path& file)
{
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < kNumParams; ++i) {
    const double v = kParamTable[i].defaultValue;
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
  }
  const std::string text = engine.WriteStateText();
  const int32_t length = int32_t(text.size());
  out.write(reinterpret_cast<const char*>(&length), sizeof length);
  out.write(text.data(), length);
}

bool Near(const unsigned char* c, int r, int g, int b, int tolerance = 12)
{
  return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

TEST(LevoraEqShot, EqViewWithASelectedBandAKeyedBandAndTheUnmaskMenu)
{
  const fs::path dir = fs::temp_directory_path() / ("levora-eq-shot-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    Registry reg;
    Engine piano(reg), strings(reg), pad(reg);
    reg.SetInstanceName(piano.Slot(), "Piano");
    reg.SetInstanceName(strings.Slot(), "Strings");
    reg.SetInstanceName(pad.Slot(), "Pad");
    Learned(reg, piano.Slot(), 10, 14);
    Learned(reg, strings.Slot(), 11, 13);
    Learned(reg, pad.Slot(), 12, 16);
    eq::State own;
    own.bands[0] = Bell(1000.0f, 4.0f);
    own.bands[1] = Bell(120.0f, -3.0f);
    own.bands[1].dynamic = true;
    own.bands[1].rangeDb = -8.0f;
    piano.SetEqState(own);
    eq::State keyed;
    keyed.bands[0] = Bell(500.0f, 0.0f);
    keyed.bands[0].dynamic = keyed.bands[0].unmask = true;
    keyed.bands[0].rangeDb = -4.0f;
    keyed.bands[0].sourceSlot = piano.Slot();
    strings.SetEqState(keyed);
    WriteState(piano, dir / "piano.state");
    WriteState(strings, dir / "strings.state");
    WriteState(pad, dir / "pad.state");
  }

  // The EQ preview opens the view; the 1 kHz point is selected; UNMASK opens the menu.
  const ui::Rect graph{20, 80, 1000, 632};
  const float pointX = graph.x + graph.w * std::log(1000.0f / 20.0f) / std::log(1000.0f);
  const float pointY = graph.y + graph.h / 2 - 4.0f * (graph.h / 2 - 10) / 15.0f;
  const std::string script = "click 190 312; idle; click " + std::to_string(pointX) + " " + std::to_string(pointY) +
                             "; idle; click 890 34; idle 2";
  const Picture p = kelvara::test::Shoot(
      KV_KVSHOT_LEVORA, (dir / "eq-view.png").string(),
      {"--track", "Piano", "--state", (dir / "piano.state").string(), "--instance",
       "Strings=" + (dir / "strings.state").string(), "--instance", "Pad=" + (dir / "pad.state").string(), "--script",
       script});
  ASSERT_EQ(p.width, ui::kEqWidth);
  ASSERT_EQ(p.height, ui::kEqHeight);

  // Menu rows from y 88: the piano itself on its cyan band, the strings ticked (amber box), the pad not.
  EXPECT_TRUE(Near(p.At(645, 92), 18, 52, 57));
  EXPECT_TRUE(Near(p.At(654, 127), 64, 44, 14));
  EXPECT_TRUE(Near(p.At(654, 157), 26, 28, 31));
  // The band panel under the graph's middle, beside the selected point.
  const float panelX = std::clamp(pointX - 176.0f, 28.0f, 660.0f);
  EXPECT_TRUE(Near(p.At(int(panelX + 5), 600), 30, 32, 36)) << "no band panel";

  fs::remove_all(dir);
}

}  // namespace
