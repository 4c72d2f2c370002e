// When the editor asks for frames: every module shown in each look, the plug-in processing audio between ticks of
// the test's clock. Silence settles to no frames at all; a moving signal keeps asking; a click that changes nothing
// drawn asks for none.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "EditorFixture.h"

using namespace glimra::test;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kAllModules =
    "T:V(H(0@0.4,1@0.3,2@0.3)@0.4,H(3@0.1,4@0.2,5@0.2,6@0.25,7@0.25)@0.3,H(8@0.5,9@0.5)@0.3);max=-1";

class FrameRequests : public EditorFixture, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    ColourSettingsInstance().skin = GetParam();
    SetLayout(kAllModules);
    plug->SetChannelConnections(2, 2);
  }
  // One tick: 1/60 s of audio (a 440 Hz sine of the amplitude with a level that changes from tick to tick, or
  // silence), analysed before the view is asked; a frame is drawn when it asks. Returns whether it asked.
  bool Tick(double amplitude)
  {
    std::vector<double> l(800), r(800), o0(800), o1(800);
    level = std::fmod(level + 0.618, 1.0);
    for (size_t i = 0; i < l.size(); ++i, ++played) {
      l[i] = amplitude * (0.2 + 0.8 * level) * std::sin(2 * kPi * 440 * double(played) / 48000);
      r[i] = 0.5 * l[i];
    }
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {o0.data(), o1.data()};
    plug->ProcessBlock(in, out, int(l.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (plug->Analysis().Pending() > 0 || plug->Analysis().CopySnapshot().measuredSeconds < double(played) / 48000 - 0.1) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the analysis did not catch up";
        return false;
      }
      std::this_thread::yield();
    }
    clock += 1.0 / 60;
    if (!View().IsDirty()) return false;
    Render();
    return true;
  }
  int FramesIn(double seconds, double amplitude)
  {
    int frames = 0;
    for (int i = 0; i < int(seconds * 60); ++i) frames += Tick(amplitude) ? 1 : 0;
    return frames;
  }
  // Silence until five seconds pass without a frame (holds of up to 3 s release and fall meanwhile); false when
  // that never happens within a minute.
  bool Settle()
  {
    int quiet = 0;
    for (int i = 0; i < 60 * 60; ++i) {
      quiet = Tick(0) ? 0 : quiet + 1;
      if (quiet >= 300) return true;
    }
    return false;
  }

  int64_t played = 0;
  double level = 0;
};

TEST_P(FrameRequests, SilenceSettlesAndASignalDraws)
{
  EXPECT_TRUE(Settle()) << "the opened editor kept asking for frames with silent input";
  EXPECT_EQ(FramesIn(2, 0), 0);
  EXPECT_EQ(FramesIn(0.25, 0.5), 15) << "a moving signal is shown at every tick";
  EXPECT_TRUE(Settle()) << "the editor kept asking for frames after the signal ended";
  EXPECT_EQ(FramesIn(2, 0), 0);
}

TEST_P(FrameRequests, HoverAsksForAFrameOnlyWhenItShows)
{
  ASSERT_TRUE(Settle());
  // The pointer over the spectrum's plot shows a readout; moving it away takes the readout off again.
  const ViewRect P = Layout().spectrumPlot;
  G().OnMouseOver(P.x + P.w / 2, P.y + P.h / 2, {});
  EXPECT_TRUE(Tick(0));
  EXPECT_FALSE(Tick(0));
  G().OnMouseOver(1, 1, {});
  EXPECT_TRUE(Tick(0));
  EXPECT_EQ(FramesIn(1, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, FrameRequests, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Modern" : "Vintage");
                         });

}  // namespace
