// The ten modules in the order the + MODULE menu adds them, in a window of 1100 x 640: far below the modules'
// minimum sizes, each module drawn alone leaves everything outside its frame untouched. The pictures of all ten
// are written to the build folder for a look.
#include <gtest/gtest.h>

#include <string>

#include "GlimraParams.h"
#include "ModuleCanvas.h"
#include "ModuleDrawers.h"

using namespace glimra_modules;

namespace {

constexpr int kWidth = 1100, kHeight = 640;

ViewState TenModulesAsAdded()
{
  ViewState s;
  s.width = float(kWidth);
  s.height = float(kHeight);
  ModuleLayout layout;
  for (int kind = 1; kind < 10; ++kind) EXPECT_TRUE(LayoutNode::AddModule(layout.root, kind));
  s.layout = layout;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  s.nowSeconds = 100.0;
  return s;
}

// Loud meters, so bars, lamps and readouts are all drawn; 7.1.4 gives SURROUND its most channels and pair rows.
ModuleMeters LoudMeters()
{
  ModuleMeters m;
  LevelDisplayData& d = m.level;
  for (int c = 0; c < 2; ++c) {
    d.peak[c] = -2;
    d.rms[c] = -9;
    d.clip[c] = 0;
    d.tpMax[c] = 0.4;
    d.peakHold[c] = -1.5;
    d.crest[c] = 7;
  }
  d.correlation = 0.6;
  d.correlationValid = true;
  d.surroundLayout = 3;
  d.surroundChannels = 12;
  for (int c = 0; c < 12; ++c) {
    d.surroundPeak[c] = -3;
    d.surroundRms[c] = -10;
    d.surroundTruePeak[c] = 0.3;
  }
  for (int k = 0; k < 6; ++k) {
    d.pairCorrelation[k] = 0.5;
    d.pairValid[k] = true;
  }
  LoudnessReadout& r = m.loudness;
  r.momentary = -9;
  r.shortTerm = -11;
  r.integrated = -13;
  r.range = 6.5;
  r.truePeakMax = 0.4;
  r.momentaryMax = -6;
  r.shortTermMax = -8;
  return m;
}

TEST(ModuleFrames, EveryModuleOfTenDrawsOnlyInsideItsFrame)
{
  std::string error;
  const auto canvas = glimra::test::ModuleCanvas::Create(kWidth, kHeight, error);
  if (!canvas) GTEST_SKIP() << "no GL context: " << error;
  const ModuleMeters meters = LoudMeters();
  for (int look = 0; look < 2; ++look) {
    ViewState s = TenModulesAsAdded();
    s.colours.skin = look;
    const ColourSettings& colours = s.colours;
    const ViewLayout l = BuildLayout(s);
    ASSERT_EQ(l.modules.size(), 10u);
    for (const ModuleRect& m : l.modules) {
      canvas->Render([&](NVGcontext* vg) { DrawModuleContent(vg, s, l, m.kind, colours, &meters); });
      // The vintage panel's rim lies 1 px around the frame, in the gap between modules.
      const int x0 = int(m.x) - 1, y0 = int(m.y) - 1, x1 = int(m.x + m.w) + 1, y1 = int(m.y + m.h) + 1;
      int outside = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          if (y >= y0 && y < y1 && x == x0) x = x1;
          if (x >= kWidth) break;
          const auto p = canvas->At(x, y);
          outside += p[0] + p[1] + p[2] != 0;
        }
      EXPECT_EQ(outside, 0) << "look " << look << " kind " << m.kind << " in " << m.w << " x " << m.h;
      const auto panel = canvas->At(int(m.x) + 3, int(m.y + m.h) - 3);
      EXPECT_NE(panel[0] + panel[1] + panel[2], 0) << "look " << look << " kind " << m.kind << " drew nothing";
    }
    canvas->Render([&](NVGcontext* vg) {
      for (const ModuleRect& m : l.modules) {
        nvgSave(vg);
        DrawModuleContent(vg, s, l, m.kind, colours, &meters);
        nvgRestore(vg);
      }
    });
    canvas->Save(std::string(KV_BINARY_DIR) + "/glimra-ten-modules-" + (look ? "vintage" : "modern") + ".png");
  }
}

}  // namespace
