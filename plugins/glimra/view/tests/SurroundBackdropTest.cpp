// The surround module's still parts (kept in the backdrop) are laid out from the live meters: fed twelve channels,
// the names stand under the twelve bars, not the stereo meters' two.
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "Surround.h"

using namespace glimra::test;
using glimra_modules::SurroundGeometry;

TEST_F(EditorFixture, SurroundBackdropFollowsTwelveChannels)
{
  SetLayout("T:8;max=-1");
  plug->SetChannelConnections(12, 12);
  std::vector<std::vector<double>> in(12, std::vector<double>(512)), out(12, std::vector<double>(512));
  std::vector<double*> inPtrs, outPtrs;
  for (size_t c = 0; c < 12; ++c) {
    inPtrs.push_back(in[c].data());
    outPtrs.push_back(out[c].data());
  }
  for (int b = 0; b < 40; ++b) {
    for (size_t c = 0; c < 12; ++c)
      for (int i = 0; i < 512; ++i)
        in[c][size_t(i)] = 0.2 * std::sin(2 * kPi * (200.0 + 50.0 * double(c)) * double(b * 512 + i) / 48000);
    plug->ProcessBlock(inPtrs.data(), outPtrs.data(), 512);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (plug->Analysis().CopySnapshot().surround.channelCount != 12) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the analysis did not report twelve channels";
    std::this_thread::yield();
  }
  clock += 0.1;
  Render();
  ASSERT_EQ(View().Meters().level.surroundChannels, 12u);
  const glimra_modules::SurroundLayout g = SurroundGeometry(Layout().moduleFrame[8], 12, 6, false);
  // A name's glyphs: pixels far brighter than the module's panel, in a small box under its bar.
  const auto bright = [this](float cx, float cy) {
    int n = 0;
    for (float y = cy - 5; y <= cy + 5; y += 0.5f)
      for (float x = cx - 6; x <= cx + 6; x += 0.5f) {
        const std::array<uint8_t, 4> p = At(x, y);
        n += p[0] > 90 && p[1] > 90 && p[2] > 90 ? 1 : 0;
      }
    return n;
  };
  for (size_t i : {size_t(0), size_t(6), size_t(11)}) {
    const ViewRect& bar = g.bars[i];
    EXPECT_GT(bright(bar.x + bar.w / 2, g.strip.y + 8), 4) << "no name under bar " << i;
  }
}
