// The listening filter: designed response, kernel sizes, the convolution's latency and band, hand-over to the
// player, and filter preset files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "AnalysisSignals.h"
#include "FilterConvolver.h"
#include "FilterDesign.h"
#include "Player.h"
#include "PresetStore.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvara;

ListeningFilterSettings Filter(int32_t mode, int32_t band, double frequency = 1000.0)
{
  ListeningFilterSettings s;
  s.mode = mode;
  s.band = band;
  s.frequency = frequency;
  return s;
}

TEST(FilterDesignTest, DesignedGainFollowsTheBandEdges)
{
  struct Case {
    const char* name;
    ListeningFilterSettings settings;
    double frequency;
    double gain;
  };
  const Case cases[] = {
      {"solo bass at its low edge", Filter(1, 1), 60.0, 0.496},
      {"solo bass at its high edge", Filter(1, 1), 200.0, 0.496},
      {"solo bass inside", Filter(1, 1), 110.0, 0.842},
      {"solo bass an octave below", Filter(1, 1), 30.0, 0.0588},
      {"solo bass an octave above", Filter(1, 1), 400.0, 0.0588},
      {"mute bass inside", Filter(2, 1), 110.0, 1.0 - 0.842},
      {"spot 1 kHz at its low edge", Filter(3, -1, 1000.0), 500.0, 0.5},
      {"spot 1 kHz at its high edge", Filter(3, -1, 1000.0), 2000.0, 0.5},
      {"high band has no low-pass", Filter(1, 5), 23000.0, 1.0 / (1.0 + std::pow(6000.0 / 23000.0, 4.0))},
      {"sub band has no high-pass", Filter(1, 0), 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(FilterGain(c.settings, 48000.0, c.frequency), c.gain, 0.002);
  }
}

TEST(FilterDesignTest, OnOffRulesAndKernelSizes)
{
  EXPECT_FALSE(FilterIsOn(Filter(0, 2)));
  EXPECT_FALSE(FilterIsOn(Filter(1, -1)));
  EXPECT_FALSE(FilterIsOn(Filter(2, 6)));
  EXPECT_TRUE(FilterIsOn(Filter(3, -1)));
  EXPECT_TRUE(FilterIsOn(Filter(1, 5)));

  struct Size {
    double rate;
    int32_t taps;
  };
  for (const Size s : {Size{44100, 8192}, Size{48000, 8192}, Size{88200, 16384}, Size{96000, 16384},
                       Size{192000, 32768}}) {
    EXPECT_EQ(FilterKernelLength(s.rate), s.taps);
  }
  EXPECT_EQ(MakeFirKernel(Filter(1, 2), 96000.0)->partitions, 32);
  EXPECT_EQ(MakeFirKernel(Filter(1, 2), 44100.0)->partitions, 16);
}

TEST(FilterDesignTest, DamagedSettingsStillGiveAFiniteKernel)
{
  ListeningFilterSettings s = Filter(3, -1, std::numeric_limits<double>::quiet_NaN());
  s.edges = {std::numeric_limits<double>::infinity(), -5.0, 0.0, 1e-300, std::nan("")};
  s.slope = 1000;
  for (int mode : {1, 2, 3}) {
    s.mode = mode;
    s.band = mode == 3 ? -1 : 3;
    const auto kernel = MakeFirKernel(s, 48000.0);
    for (const auto& v : kernel->spectra) {
      ASSERT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag())) << mode;
    }
  }
}

TEST(FilterDesignTest, CrossoversAreClampedToTheUsableRange)
{
  auto firstSection = [](double f) {
    BandFilter chain;
    chain.AddCrossover(false, f);
    return chain.sections[1][1];
  };
  EXPECT_EQ(firstSection(5.0).b0, firstSection(10.0).b0);
  EXPECT_EQ(firstSection(30000.0).a1, firstSection(21600.0).a1);
  BandFilter chain;
  chain.AddCrossover(true, 100.0);
  chain.AddCrossover(false, 1000.0);
  chain.AddCrossover(false, 2000.0);  // no room left
  EXPECT_EQ(chain.count, 4);
}

// Runs n samples through the convolver with one kernel and no change pending.
std::vector<float> Convolve(const FirKernel* kernel, const std::vector<float>& x)
{
  FilterConvolver convolver;
  convolver.Init(48000.0);
  std::vector<float> out(x.size());
  float r = 0.0f;
  for (size_t i = 0; i < x.size(); ++i) convolver.Process(x[i], x[i], kernel, nullptr, false, out[i], r);
  return out;
}

TEST(FilterConvolverTest, LatencyIsHalfTheKernelPlusOneBlock)
{
  const auto kernel = MakeFirKernel(Filter(2, 0), 48000.0);  // everything but the sub band
  std::vector<float> impulse(12000, 0.0f);
  impulse[0] = 1.0f;
  const std::vector<float> out = Convolve(kernel.get(), impulse);
  const auto peak = std::max_element(out.begin(), out.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_EQ(peak - out.begin(), 8192 / 2 + 512);
}

TEST(FilterConvolverTest, SoloPassesItsBandAndStopsOthers)
{
  const auto kernel = MakeFirKernel(Filter(1, 3), 48000.0);  // 500 Hz .. 2 kHz
  auto level = [&](double freq) {
    const std::vector<float> out = Convolve(kernel.get(), duovex_test::Sine(48000, freq, 48000.0, 0.5));
    float peak = 0.0f;
    for (size_t i = 24000; i < out.size(); ++i) peak = std::max(peak, std::abs(out[i]));
    return peak;
  };
  EXPECT_NEAR(level(1000.0), 0.5 * FilterGain(Filter(1, 3), 48000.0, 1000.0), 0.01);
  EXPECT_LT(level(100.0), 0.002);
  EXPECT_LT(level(10000.0), 0.002);
}

TEST(FilterConvolverTest, NonFiniteInputLeavesTheOutputFinite)
{
  const auto kernel = MakeFirKernel(Filter(3, -1), 48000.0);
  std::vector<float> x = duovex_test::Sine(6000, 1000.0, 48000.0, 0.5);
  x[100] = std::numeric_limits<float>::quiet_NaN();
  x[200] = std::numeric_limits<float>::infinity();
  for (float v : Convolve(kernel.get(), x)) {
    ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(FilterConvolverTest, KernelChangeCrossfadesFromTheDrySignal)
{
  const auto kernel = MakeFirKernel(Filter(3, -1), 48000.0);
  FilterConvolver convolver;
  convolver.Init(48000.0);
  float l = 0.0f, r = 0.0f;
  for (int i = 0; i < 512; ++i) convolver.Process(1.0f, 1.0f, nullptr, nullptr, false, l, r);
  // The block computed now fades from the dry block (all ones) into the filtered one (still near silent: the
  // filtered path is 4608 samples late).
  for (int i = 0; i < 511; ++i) convolver.Process(1.0f, 1.0f, kernel.get(), nullptr, true, l, r);
  EXPECT_TRUE(convolver.Process(1.0f, 1.0f, kernel.get(), nullptr, true, l, r));
  convolver.Process(0.0f, 0.0f, kernel.get(), nullptr, false, l, r);
  EXPECT_NEAR(l, std::cos(0.5 / 512 * std::numbers::pi / 2), 1e-3);
  for (int i = 1; i < 511; ++i) convolver.Process(0.0f, 0.0f, kernel.get(), nullptr, false, l, r);
  EXPECT_NEAR(l, std::cos(510.5 / 512 * std::numbers::pi / 2), 1e-3);
}

// At rest the convolver only keeps its input as it came; a filter that comes after a rest longer than the kernel
// (mid-block, in runs of samples that straddle its blocks) must find the delay line it would have had all along: from
// its second block on the output is that of a convolver that filtered from the start, bit for bit.
TEST(FilterConvolverTest, FilterAfterALongRestFiltersThePastAsIfItHadRunAllAlong)
{
  const auto kernel = MakeFirKernel(Filter(1, 2), 48000.0);
  const std::vector<float> x = duovex_test::Sine(40'000, 330.0, 48000.0, 0.5);
  const size_t arrival = 40 * 512 + 100;  // the ring of blocks has come round more than once
  FilterConvolver always;
  FilterConvolver rested;
  always.Init(48000.0);
  rested.Init(48000.0);
  float l = 0.0f, r = 0.0f;
  for (size_t i = 0; i < arrival; ++i) always.Process(x[i], -x[i], kernel.get(), nullptr, false, l, r);
  const std::vector<float> minus = [&] {
    std::vector<float> m(x.size());
    for (size_t i = 0; i < x.size(); ++i) m[i] = -x[i];
    return m;
  }();
  for (size_t i = 0; i < arrival; i += 301)
    rested.ProcessDryBlock(x.data() + i, minus.data() + i, int(std::min<size_t>(301, arrival - i)));
  bool pending = true;
  size_t blocksDone = 0;
  for (size_t i = arrival; i < x.size(); ++i) {
    float la = 0.0f, ra = 0.0f, lr = 0.0f, rr = 0.0f;
    always.Process(x[i], -x[i], kernel.get(), nullptr, false, la, ra);
    const bool ended = rested.Process(x[i], -x[i], kernel.get(), nullptr, pending, lr, rr);
    if (blocksDone >= 2) {  // the first block the kernel made is the crossfade from the dry signal
      ASSERT_EQ(lr, la) << i;
      ASSERT_EQ(rr, ra) << i;
    }
    if (ended) {
      pending = false;
      ++blocksDone;
    }
  }
  EXPECT_GE(blocksDone, 30u);
}

// The player with the host's mix as side A: a 1 kHz tone through "Solo" on the bass band, then the filter off.
TEST(PlayerFilterTest, KernelFiltersThePlayedSignalAndComesBack)
{
  Player player;
  player.Init(48000.0, true);
  InputHistory history;
  player.SetHistory(&history);
  CompareEngine engine{player};
  const std::vector<double> tone = [] {
    const std::vector<float> f = duovex_test::Sine(512 * 64, 1000.0, 48000.0, 0.5);
    return std::vector<double>(f.begin(), f.end());
  }();
  std::vector<double> outL(512), outR(512);
  size_t at = 0;
  auto peakOf = [&](int blocks) {
    double peak = 0.0;
    for (int b = 0; b < blocks; ++b, at = (at + 512) % tone.size()) {
      const double* in[2] = {tone.data() + at, tone.data() + at};
      double* out[2] = {outL.data(), outR.data()};
      player.Process(in, 2, out, 512, true, 0.0);
      for (double v : outL) peak = std::max(peak, std::abs(v));
      engine.PollReplies();
    }
    return peak;
  };
  EXPECT_NEAR(peakOf(4), 0.5, 1e-3);
  engine.SetListeningFilter(Filter(1, 1));
  peakOf(12);  // ramp and the kernel's latency
  EXPECT_LT(peakOf(8), 0.01);
  engine.SetListeningFilter({});
  peakOf(2);
  EXPECT_NEAR(peakOf(4), 0.5, 1e-3);
  EXPECT_TRUE(engine.kernels.empty());  // the kernel went back and was released
}

// The filter switched on after a long time off, and off again: the output never jumps. The filtered path (Mute on
// the "High" band: a 200 Hz tone passes, 4608 samples late) must have the whole past signal when it comes in, or the
// tone would start afresh in it with a click; the largest step between two samples stays that of the tone.
TEST(PlayerFilterTest, SwitchingOnAndOffNeverJumps)
{
  Player player;
  player.Init(48000.0, true);
  CompareEngine engine{player};
  const std::vector<float> tone = duovex_test::Sine(48000 * 5, 200.0, 48000.0, 0.5);
  std::vector<double> in(256), outL(256), outR(256);
  double last = 0.0;
  size_t at = 0;
  auto largestStep = [&](double seconds) {
    double largest = 0.0;
    for (const size_t end = at + size_t(seconds * 48000); at < end; at += 256) {
      for (size_t i = 0; i < 256; ++i) in[i] = tone[at + i];
      const double* input[2] = {in.data(), in.data()};
      double* out[2] = {outL.data(), outR.data()};
      player.Process(input, 2, out, 256, true, double(at));
      engine.PollReplies();
      for (double v : outL) {
        if (at > 0) largest = std::max(largest, std::fabs(v - last));
        last = v;
      }
    }
    return largest;
  };
  const double steady = largestStep(1.5);
  engine.SetListeningFilter(Filter(2, 5));
  EXPECT_LT(largestStep(1.0), 1.5 * steady);
  engine.SetListeningFilter({});
  EXPECT_LT(largestStep(1.0), 1.5 * steady);
  engine.SetListeningFilter(Filter(2, 5));
  EXPECT_LT(largestStep(1.0), 1.5 * steady);
  EXPECT_GT(steady, 0.0);
}

class FilterPresetTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("duovex-filters-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    Settings settings;
    settings.presetDir = dir / "Presets";
    store.UseSettings(settings, dir / "settings.txt");
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text)
  {
    fs::create_directories(store.FilterFolder());
    std::ofstream(store.FilterFolder() / name, std::ios::binary) << text;
    return store.FilterFolder() / name;
  }
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (const auto& e : store.ListFilterPresets()) names.push_back(e.name);
    return names;
  }

  fs::path dir;
  Player player;
  CompareEngine engine{player};
  PresetStore store{engine};
};

TEST_F(FilterPresetTest, SaveListLoadAndDelete)
{
  EXPECT_TRUE(store.ListFilterPresets().empty());  // no folder yet
  EXPECT_FALSE(store.SaveFilterPreset(""));
  engine.filter = Filter(1, 2);
  ASSERT_TRUE(store.SaveFilterPreset("Vocals/Presence: 3k"));
  engine.filter = Filter(3, -1, 2500.0);
  ASSERT_TRUE(store.SaveFilterPreset("Vocals/Presence: 3k"));
  const fs::path saved = store.FilterFolder() / "Vocals-Presence- 3k.dvfilter";
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "kelvara-duovex-filter 1\r\n3 -1 24 2500 60 200 500 2000 6000\r\n");

  Write("Band 10.dvfilter", "kelvara-duovex-filter 1\n1 1 24 1000 60 200 500 2000 6000\n");
  Write("band 2.dvfilter", "kelvara-duovex-filter 1\n");
  Write("Band 1.DVFILTER", "kelvara-duovex-filter 1\n3 -1 24 50000 60 200 500 2000 6000\n");
  Write("Test.dvfilter.bak", "kelvara-duovex-filter 1\n1 1 24 1000 60 200 500 2000 6000\n");
  fs::create_directories(store.FilterFolder() / "folder.dvfilter");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Band 1", "band 2", "Band 10", "Vocals-Presence- 3k"}));

  engine.filter = {};
  ASSERT_TRUE(store.LoadFilterPreset(store.FilterFolder() / "Band 1.DVFILTER"));
  EXPECT_EQ(engine.filter.mode, 3);
  EXPECT_EQ(engine.filter.frequency, 20000.0);
  EXPECT_EQ(engine.kernels.size(), 1u);  // designed and handed to the player

  store.DeleteFilterPreset(saved);
  store.DeleteFilterPreset(saved);  // already gone: ignored
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(FilterPresetTest, DamagedFilesChangeNothing)
{
  const std::string huge(1 << 20, '1');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"foreign magic", "kelvara-duovex-preset 1\n1 1 24 1000 60 200 500 2000 6000\n"},
      {"one line", "kelvara-duovex-filter 1\n"},
      {"too few values", "kelvara-duovex-filter 1\n1 1 24 1000 60 200\n"},
      {"edges not ascending", "kelvara-duovex-filter 1\n1 1 24 1000 60 500 200 2000 6000\n"},
      {"garbage", std::string("\xff\xfe\0\x01kelvara", 11)},
      {"huge line", "kelvara-duovex-filter 1\n" + huge},
  };
  engine.filter = Filter(1, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(store.LoadFilterPreset(Write("x.dvfilter", c.text)));
    EXPECT_EQ(engine.filter, Filter(1, 4));
  }
  EXPECT_FALSE(store.LoadFilterPreset(dir / "missing.dvfilter"));
  EXPECT_FALSE(store.LoadFilterPreset(store.FilterFolder()));
}

TEST_F(FilterPresetTest, AFullQueueReleasesTheNewKernel)
{
  for (int i = 0; i < 300; ++i) engine.SetListeningFilter(Filter(1, i % 6));
  EXPECT_EQ(engine.kernels.size(), 256u);
  EXPECT_EQ(engine.filter, Filter(1, 299 % 6));  // the settings are the new ones all the same
}

}  // namespace
