// The analysis worker driven pass by pass (no thread): spectra against FFTW, loudness and levels of known
// signals, the ring's losses, restarts, format changes, surround sources and failures.
#include <gtest/gtest.h>

#include <ebur128.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "AnalysisEngine.h"
#include "AnalysisState.h"
#include "AnalysisWorker.h"
#include "BandCorrelation.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Feed {
  AnalysisState state{false};
  uint64_t frameIndex = 0;

  // Pushes frames from gen(i, samples), running the worker whenever the ring is half full.
  template <typename Gen>
  void Run(uint64_t frames, int channels, float rate, Gen gen)
  {
    CaptureFrame f;
    f.channelCount = uint8_t(channels);
    f.sampleRate = rate;
    for (uint64_t i = 0; i < frames; ++i, ++frameIndex) {
      for (float& s : f.samples) s = 0.0f;
      gen(frameIndex, f.samples);
      state.Push(f);
      if ((i + 1) % 32768 == 0) state.RunPasses();
    }
    state.RunPasses();
  }
};

auto Sine(double amplitude, double frequency, double rate)
{
  return [=](uint64_t i, float* s) {
    s[0] = s[1] = float(amplitude * std::sin(2.0 * kPi * frequency * double(i) / rate));
  };
}

TEST(Analysis, DefaultsUntilAudioArrives)
{
  AnalysisState state(false);
  state.RunPasses();
  const spectrum::Snapshot s = state.CopySnapshot();
  EXPECT_EQ(state.PublishCount(), 0u);
  EXPECT_EQ(s.fftSize, 4096u);
  for (const auto& spec : s.spectra) {
    ASSERT_EQ(spec.size(), 2049u);
    EXPECT_EQ(spec.front(), -240.0f);
  }
  EXPECT_EQ(s.scopeL.size(), 8192u);
  EXPECT_TRUE(std::isinf(s.integrated));
  EXPECT_TRUE(std::isnan(s.loudnessRange));
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.surround.layout, 0);
}

TEST(Analysis, FullScaleSineOnABinReadsZeroAndAgreesWithFftw)
{
  constexpr int n = 4096;
  Feed feed;
  feed.state.SetRequestedFftSize(n);
  const double frequency = 100.0 * 48000.0 / n;
  feed.Run(8192, 2, 48000.0f, Sine(1.0, frequency, 48000.0));
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  ASSERT_EQ(s.spectra[0].size(), size_t(n / 2 + 1));
  EXPECT_NEAR(s.spectra[0][100], 0.0, 0.01);
  EXPECT_NEAR(s.spectra[2][100], 0.0, 0.01);  // mid of identical channels
  EXPECT_LT(s.spectra[3][100], -100.0);       // and no side

  // The same newest 4096 samples, Hann-windowed, through FFTW.
  std::vector<double> in(n), window(n);
  double windowSum = 0.0;
  for (int i = 0; i < n; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / n);
    windowSum += window[i];
  }
  for (int i = 0; i < n; ++i) {
    const double x = float(std::sin(2.0 * kPi * frequency * double(8192 - n + i) / 48000.0));
    in[size_t(i)] = window[size_t(i)] * x;
  }
  std::vector<fftw_complex> out(n / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  for (int k = 0; k <= n / 2; ++k) {
    const double scale = (k == 0 || k == n / 2 ? 1.0 : 2.0) / windowSum;
    const double mag = scale * std::hypot(out[size_t(k)][0], out[size_t(k)][1]);
    const double db = mag > 1e-12 ? 20.0 * std::log10(mag) : -240.0;
    if (db > -60.0) {
      EXPECT_NEAR(s.spectra[0][size_t(k)], db, 0.01) << k;
    }
  }
  EXPECT_EQ(s.scopeL.back(), float(std::sin(2.0 * kPi * frequency * 8191.0 / 48000.0)));
}

TEST(Analysis, LoudnessAndLevelsOfAStereoSine)
{
  Feed feed;
  const double amplitude = std::pow(10.0, -23.0 / 20.0);
  feed.Run(480000, 2, 48000.0f, Sine(amplitude, 1000.0, 48000.0));
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_NEAR(s.integrated, -23.0, 0.1);
  EXPECT_NEAR(s.momentary, -23.0, 0.1);
  EXPECT_NEAR(s.shortTerm, -23.0, 0.1);
  EXPECT_NEAR(s.rmsL, -26.0, 0.1);
  EXPECT_NEAR(s.rmsR, -26.0, 0.1);
  EXPECT_NEAR(s.samplePeakL, -23.0, 0.01);
  EXPECT_NEAR(s.truePeakL, -23.0, 0.1);
  EXPECT_NEAR(s.vuL, -23.0, 0.2);
  EXPECT_NEAR(s.correlation, 1.0, 1e-6);
  EXPECT_TRUE(s.correlationValid);
  EXPECT_NEAR(s.measuredSeconds, 10.0, 0.03);

  const LoudnessHistory h = feed.state.CopyHistory();
  EXPECT_NEAR(double(h.tickCount), 100.0, 1.0);
  EXPECT_EQ(h.momentary.front(), -200.0f);  // before 0.4 s
  EXPECT_NEAR(h.momentary.back(), -23.0, 0.1);
  EXPECT_NEAR(h.maxShortTerm, -23.0, 0.1);
}

TEST(Analysis, SilenceAndEarlyValues)
{
  Feed feed;
  feed.Run(2048, 2, 48000.0f, [](uint64_t, float*) {});
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  for (double level : {s.samplePeakL, s.truePeakR, s.rmsL, s.vuSide, s.peakMid}) {
    EXPECT_EQ(level, -240.0);
  }
  EXPECT_TRUE(std::isinf(s.momentary));
  EXPECT_FALSE(s.correlationValid);
  EXPECT_EQ(feed.state.CopyHistory().maxMomentary, -200.0f);
}

// Long digital silence is skipped once everything has come to rest, yet every value reads as if each zero had been
// measured: the loudness against a state fed every frame, before, during and after the silence.
TEST(Analysis, SettledSilenceIsSkippedWithoutChangingAResult)
{
  constexpr double kRate = 8000.0;  // the lowest rate keeps the long silence short to run
  AnalysisEngine engine(kRate);
  ebur128_state* reference = ebur128_init(2, 8000, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                                                     EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK |
                                                     EBUR128_MODE_HISTOGRAM);
  ASSERT_NE(reference, nullptr);
  std::vector<float> block(2 * 500);
  uint64_t frame = 0;
  auto run = [&](double seconds, double amplitude) {
    for (uint64_t end = frame + uint64_t(seconds * kRate); frame < end;) {
      for (size_t i = 0; i < 500; ++i, ++frame)
        block[2 * i] = block[2 * i + 1] = float(amplitude * std::sin(2.0 * kPi * 440.0 * double(frame) / kRate));
      engine.Process(block.data(), 500);
      ASSERT_EQ(ebur128_add_frames_float(reference, block.data(), 500), EBUR128_SUCCESS);
    }
  };
  auto expectSameLoudness = [&](const char* when) {
    SCOPED_TRACE(when);
    const spectrum::Snapshot s = engine.Analyze();
    double m, st, i, lra, tp;
    ebur128_loudness_momentary(reference, &m);
    ebur128_loudness_shortterm(reference, &st);
    ebur128_loudness_global(reference, &i);
    ebur128_loudness_range(reference, &lra);
    ebur128_true_peak(reference, 0, &tp);
    const auto same = [](double a, double b) { return a == b || std::abs(a - b) < 1e-9; };
    EXPECT_PRED2(same, s.momentary, m);
    EXPECT_PRED2(same, s.shortTerm, st);
    EXPECT_PRED2(same, s.integrated, i);
    EXPECT_PRED2(same, s.loudnessRange, lra);
    EXPECT_NEAR(s.truePeakL, LevelDb(tp), 1e-4);
    return s;
  };

  run(5.0, 0.3);
  run(1.5, 0.05);
  expectSameLoudness("after the tone");
  EXPECT_FALSE(engine.SkippingSilence());
  run(40.0, 0.0);
  EXPECT_TRUE(engine.SkippingSilence());
  const spectrum::Snapshot quiet = expectSameLoudness("in settled silence");
  EXPECT_TRUE(std::isinf(quiet.momentary));
  for (double level : {quiet.rmsL, quiet.vuR, quiet.peakSide}) {
    EXPECT_EQ(level, -240.0);
  }
  EXPECT_FALSE(quiet.correlationValid);
  for (const auto& spectrum : quiet.spectra) {
    EXPECT_EQ(*std::max_element(spectrum.begin(), spectrum.end()), -240.0f);
  }
  EXPECT_NEAR(quiet.measuredSeconds, 46.5, 1e-9);
  // A tone after a silence whose length is no whole number of loudness steps.
  run(0.0375, 0.0);
  run(4.0, 0.2);
  EXPECT_FALSE(engine.SkippingSilence());
  const spectrum::Snapshot after = expectSameLoudness("after the silence");
  EXPECT_NEAR(after.rmsL, 20.0 * std::log10(0.2 / std::sqrt(2.0)), 0.1);
  EXPECT_GT(*std::max_element(after.spectra[0].begin(), after.spectra[0].end()), -20.0f);
  ebur128_destroy(&reference);
}

// Settled silence is published without being analysed again, and still reads as a full analysis of the same audio
// would, its clock included.
TEST(Analysis, SettledSilencePublishesWhatAFullAnalysisWould)
{
  constexpr double kRate = 8000.0;
  Feed feed;
  std::vector<float> pairs;
  const auto tone = Sine(0.3, 440.0, kRate);
  const auto toneThenSilence = [&](uint64_t i, float* s) {
    if (i < 16000) tone(i, s);
    pairs.push_back(s[0]);
    pairs.push_back(s[1]);
  };
  feed.Run(313 * 1024, 2, float(kRate), toneThenSilence);  // about 38 s of silence: settled
  const uint64_t published = feed.state.PublishCount();
  feed.Run(16 * 1024, 2, float(kRate), toneThenSilence);
  EXPECT_EQ(feed.state.PublishCount(), published + 16 * 4) << "an analysis and three level updates per 1024 frames";

  AnalysisEngine reference(kRate);
  const size_t frames = pairs.size() / 2;
  for (size_t f = 0; f < frames; f += 256) reference.Process(pairs.data() + 2 * f, std::min<size_t>(256, frames - f));
  ASSERT_TRUE(reference.SkippingSilence());
  const spectrum::Snapshot full = reference.Analyze(), s = feed.state.CopySnapshot();
  EXPECT_EQ(s.measuredSeconds, full.measuredSeconds);
  EXPECT_EQ(s.samplePeakL, full.samplePeakL);
  EXPECT_NEAR(s.truePeakL, full.truePeakL, 1e-9);
  EXPECT_NEAR(s.integrated, full.integrated, 1e-9);
  EXPECT_NEAR(s.loudnessRange, full.loudnessRange, 1e-9);
  EXPECT_TRUE(std::isinf(s.momentary));
  EXPECT_EQ(s.rmsL, full.rmsL);
  EXPECT_EQ(s.peakL, full.peakL);
  EXPECT_EQ(s.spectra, full.spectra);
  EXPECT_EQ(s.scopeL, full.scopeL);
  EXPECT_TRUE(std::equal(std::begin(s.bands.cross), std::end(s.bands.cross), std::begin(full.bands.cross)));
}

// The worker analyses into the snapshot it published the time before last: nothing of that one may stay behind.
TEST(Analysis, AnAnalysisIntoAUsedSnapshotReadsAsIntoANewOne)
{
  AnalysisEngine engine(48000.0);
  std::vector<float> block(2 * 512);
  const auto feed = [&](double left, double right, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      for (size_t i = 0; i < 512; ++i) {
        const double x = std::sin(0.05 * double(b * 512 + int(i)));
        block[2 * i] = float(left * x);
        block[2 * i + 1] = float(right * x);
      }
      engine.Process(block.data(), 512);
    }
  };
  engine.fftSize = 8192;
  engine.SetFftSize();
  feed(0.5, 0.5, 40);
  spectrum::Snapshot used = engine.Analyze();
  used.ok = false;
  used.droppedSamples = 7;
  used.surround.layout = 2;
  ASSERT_TRUE(used.correlationValid);
  // Then another FFT size and a left channel alone, whose correlation is no value.
  engine.fftSize = 4096;
  engine.SetFftSize();
  engine.SetSampleRate(44100.0);
  feed(0.25, 0.0, 20);
  engine.Analyze(used);
  const spectrum::Snapshot fresh = engine.Analyze();
  EXPECT_TRUE(used.ok);
  EXPECT_EQ(used.droppedSamples, 0u);
  EXPECT_EQ(used.surround.layout, 0);
  EXPECT_FALSE(used.correlationValid);
  EXPECT_EQ(used.correlation, fresh.correlation);
  EXPECT_EQ(used.sampleRate, fresh.sampleRate);
  EXPECT_EQ(used.fftSize, fresh.fftSize);
  EXPECT_EQ(used.rmsL, fresh.rmsL);
  EXPECT_EQ(used.spectra, fresh.spectra);
  EXPECT_EQ(used.scopeL, fresh.scopeL);
  EXPECT_TRUE(std::equal(std::begin(used.bands.cross), std::end(used.bands.cross), std::begin(fresh.bands.cross)));
}

// With no editor and no remote display nobody reads the spectra, and the worker spares most of them. A reader that
// comes back finds them at most a few analyses old, current from the next analysis on, and never of another size.
TEST(Analysis, UnwatchedSpectraStayRecentAndOfTheirSize)
{
  Feed feed;
  feed.state.SetRequestedFftSize(4096);
  // Each sample tells its frame, so the scope shows where the last complete analysis ended.
  const auto marker = [](uint64_t i, float* s) { s[0] = s[1] = float(double(i % 65536) / 65536.0); };
  const auto age = [&] {
    const spectrum::Snapshot s = feed.state.CopySnapshot();
    const uint64_t newest = uint64_t(std::llround(double(s.scopeL.back()) * 65536.0));
    return std::pair{(feed.frameIndex - 1 - newest) % 65536, s};
  };
  feed.Run(300 * 1024, 2, 48000.0f, marker);
  const auto [unwatched, first] = age();
  EXPECT_EQ(unwatched % 1024, 0u);
  EXPECT_LT(unwatched, uint64_t(AnalysisWorker::kUnwatchedRefresh) * 1024);
  feed.Run(1024, 2, 48000.0f, marker);
  EXPECT_EQ(age().first, 0u) << "watched since the last copy";

  feed.Run(300 * 1024, 2, 48000.0f, marker);
  feed.state.SetRequestedFftSize(8192);
  feed.Run(1024, 2, 48000.0f, marker);
  const auto [resized, s] = age();
  EXPECT_EQ(resized, 0u);
  EXPECT_EQ(s.fftSize, 8192u);
  for (const auto& spec : s.spectra) {
    EXPECT_EQ(spec.size(), 4097u);
  }
}

TEST(Analysis, AFullRingLosesFramesAndRestarts)
{
  AnalysisState state(false);
  CaptureFrame f;
  for (uint64_t i = 0; i < AnalysisState::kRingSize + 9; ++i) state.Push(f);
  EXPECT_EQ(state.DroppedSamples(), 10u);
  EXPECT_EQ(state.Generation(), 2u) << "one gap, one new measurement";
  // A worker that frees a slot now and then does not end the gap: frames are lost until half the ring is free, so
  // the frames after it come in one run instead of one new measurement each.
  AnalysisWorker worker(state);
  for (uint64_t i = 0; i < AnalysisState::kRingSize / 2 - 2; ++i) {
    ASSERT_TRUE(worker.Pass());
  }
  state.Push(f);
  EXPECT_EQ(state.DroppedSamples(), 11u);
  ASSERT_TRUE(worker.Pass());
  state.Push(f);
  EXPECT_EQ(state.DroppedSamples(), 11u);
  EXPECT_EQ(state.Pending(), AnalysisState::kRingSize / 2 + 1);
  EXPECT_EQ(state.Generation(), 2u);
  state.RunPasses();
  EXPECT_EQ(state.CopySnapshot().droppedSamples, 11u);
  state.RequestRestart();
  EXPECT_EQ(state.CopySnapshot().droppedSamples, 0u);
}

TEST(Analysis, ABlockPushedAtOnceLosesWhatFramesPushedOneByOneLose)
{
  AnalysisState state(false);
  size_t filled = 0;
  state.PushFrames(AnalysisState::kRingSize + 9, [&](CaptureFrame& f, size_t i) {
    f = CaptureFrame();
    f.samples[0] = float(i);
    ++filled;
  });
  EXPECT_EQ(filled, AnalysisState::kRingSize - 1) << "a lost frame is not filled";
  EXPECT_EQ(state.DroppedSamples(), 10u);
  EXPECT_EQ(state.Generation(), 2u);
  EXPECT_EQ(state.Pending(), AnalysisState::kRingSize - 1);
}

// The worker thread drains the ring in one go; a test's passes take one frame each. Both read the same frames into
// the same results, across format, rate and FFT-size changes in the middle of a drain.
TEST(Analysis, ADrainAnalysesAsPassesDo)
{
  AnalysisState byPass(false), byDrain(false);
  AnalysisWorker passes(byPass), drain(byDrain);
  auto feed = [](AnalysisState& s, uint64_t from, uint64_t count, int channels, float rate) {
    CaptureFrame f;
    f.channelCount = uint8_t(channels);
    f.sampleRate = rate;
    for (uint64_t i = from; i < from + count; ++i) {
      for (int c = 0; c < 12; ++c) f.samples[c] = c < channels ? float(std::sin(0.01 * double(i * (c + 1)))) : 0.0f;
      if (i % 997 == 0) f.samples[0] = NAN;
      s.Push(f);
    }
  };
  auto run = [&](auto step) {
    for (AnalysisState* s : {&byPass, &byDrain}) {
      step(*s);
      s->SetRequestedFftSize(4096);
    }
    while (passes.Pass()) {
    }
    drain.Drain();
  };
  run([&](AnalysisState& s) { feed(s, 0, 20000, 2, 48000.0f); });
  run([&](AnalysisState& s) {
    feed(s, 20000, 3000, 2, 48000.0f);
    s.SetRequestedFftSize(8192);
    feed(s, 23000, 9000, 6, 48000.0f);
    feed(s, 32000, 7000, 12, 44100.0f);
  });
  for (AnalysisState* s : {&byPass, &byDrain}) s->SetRequestedFftSize(8192);
  while (passes.Pass()) {
  }
  drain.Drain();
  ASSERT_EQ(byPass.PublishCount(), byDrain.PublishCount());
  const spectrum::Snapshot a = byPass.CopySnapshot(), b = byDrain.CopySnapshot();
  EXPECT_EQ(a.fftSize, b.fftSize);
  EXPECT_EQ(a.measuredSeconds, b.measuredSeconds);
  EXPECT_EQ(a.rmsL, b.rmsL);
  EXPECT_EQ(a.peakSide, b.peakSide);
  EXPECT_EQ(a.surround.channelCount, b.surround.channelCount);
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(a.surround.rms[c], b.surround.rms[c]) << c;
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(a.spectra[k], b.spectra[k]) << k;
  }
  EXPECT_EQ(a.scopeL, b.scopeL);
  EXPECT_EQ(byPass.CopyHistory().tickCount, byDrain.CopyHistory().tickCount);
}

TEST(Analysis, FftSizeChangeKeepsTheLoudness)
{
  Feed feed;
  feed.Run(48000, 2, 48000.0f, Sine(0.5, 1000.0, 48000.0));
  const double before = feed.state.CopySnapshot().integrated;
  feed.state.SetRequestedFftSize(32768);
  feed.Run(4096, 2, 48000.0f, Sine(0.5, 1000.0, 48000.0));
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_EQ(s.spectra[1].size(), 16385u);
  EXPECT_NEAR(s.integrated, before, 0.05);
  EXPECT_GT(s.measuredSeconds, 1.0);  // no restart
}

TEST(Analysis, RateChangeOrRestartStartsAnew)
{
  Feed feed;
  feed.Run(48000, 2, 48000.0f, Sine(0.5, 1000.0, 48000.0));
  feed.Run(4096, 2, 44100.0f, Sine(0.5, 1000.0, 44100.0));
  spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_EQ(s.sampleRate, 44100.0);
  EXPECT_NEAR(s.measuredSeconds, 4096.0 / 44100.0, 1e-9);
  EXPECT_TRUE(std::isinf(s.integrated));
  feed.state.RequestRestart();
  feed.Run(2048, 2, 44100.0f, Sine(0.5, 1000.0, 44100.0));
  EXPECT_NEAR(feed.state.CopySnapshot().measuredSeconds, 2048.0 / 44100.0, 1e-9);
}

TEST(Analysis, NonFiniteSamplesCountAsSilence)
{
  Feed feed;
  feed.Run(4096, 2, 48000.0f, [](uint64_t i, float* s) {
    s[0] = i % 2 ? NAN : INFINITY;
    s[1] = 0.25f;
  });
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_EQ(s.samplePeakL, -240.0);
  EXPECT_NEAR(s.samplePeakR, 20.0 * std::log10(0.25), 1e-9);
  EXPECT_TRUE(std::isfinite(s.spectra[0][10]));
}

// One block far beyond full scale in a -23 LUFS sine: the loudness and the peaks read as without it.
TEST(Analysis, AnAbsurdBlockCountsAsSilence)
{
  Feed feed;
  const auto sine = Sine(std::pow(10.0, -23.0 / 20.0), 1000.0, 48000.0);
  feed.Run(240000, 2, 48000.0f, [&](uint64_t i, float* s) {
    sine(i, s);
    if (i >= 48000 && i < 48512) s[0] = s[1] = 1e30f;
  });
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_NEAR(s.integrated, -23.0, 0.1);
  EXPECT_NEAR(s.samplePeakL, -23.0, 0.01);
}

TEST(Analysis, SurroundSourcesForTheStereoPair)
{
  const double g = 0.70710677, k = 0.41421354;
  const struct {
    int channels, source;
    int channel;  // the one channel that carries 0.5
    double left, right;
  } cases[] = {
      {6, 1, 2, k * g * 0.5, k * g * 0.5},  // downmix of the centre
      {6, 2, 4, 0.5, 0.0},                  // Ls as the surround pair
      {8, 2, 6, 0.5, 0.0},                  // Lss in 7.1
      {8, 0, 4, 0.0, 0.0},                  // front pair ignores Lrs
      {12, 1, 9, 0.0, 0.0},                 // heights take no part in the downmix
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, source " << c.source);
    Feed feed;
    feed.state.SetStereoSource(c.source);
    feed.Run(4096, c.channels, 48000.0f, [&](uint64_t, float* s) { s[c.channel] = 0.5f; });
    const spectrum::Snapshot s = feed.state.CopySnapshot();
    auto db = [](double x) { return x > 1e-12 ? 20.0 * std::log10(x) : -240.0; };
    EXPECT_NEAR(s.samplePeakL, db(c.left), 1e-4);
    EXPECT_NEAR(s.samplePeakR, db(c.right), 1e-4);
    EXPECT_EQ(s.surround.channelCount, uint64_t(c.channels));
    EXPECT_NEAR(s.surround.samplePeak[c.channel], db(0.5), 1e-6);
  }
}

TEST(Analysis, SurroundLoudnessLeavesOutTheLfe)
{
  Feed feed;
  feed.Run(96000, 6, 48000.0f, [](uint64_t i, float* s) { s[3] = float(0.5 * std::sin(2.0 * kPi * 1000.0 * i / 48000.0)); });
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_EQ(s.surround.layout, 1);
  EXPECT_TRUE(std::isinf(s.integrated) || s.integrated < -70.0);
  EXPECT_GT(s.surround.rms[3], -10.0);
  EXPECT_FALSE(s.surround.pairValid[0]);
}

TEST(Analysis, UnsupportedRateEndsTheWorker)
{
  Feed feed;
  feed.Run(2048, 2, 48000.0f, Sine(0.5, 1000.0, 48000.0));
  const double peak = feed.state.CopySnapshot().samplePeakL;
  feed.Run(10, 2, 400000.0f, Sine(0.5, 1000.0, 400000.0));
  const spectrum::Snapshot s = feed.state.CopySnapshot();
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.samplePeakL, peak);  // the last values stay
  EXPECT_FALSE(feed.state.RunPasses());
}

TEST(BandCorrelation, RangesOfSmoothedBands)
{
  SmoothedBands same, inverted, silent;
  for (int k = 0; k < kCorrelationBands; ++k) {
    same.powerL[k] = same.powerR[k] = same.cross[k] = 1e-3;
    inverted.powerL[k] = inverted.powerR[k] = 1e-3;
    inverted.cross[k] = -1e-3;
  }
  EXPECT_FLOAT_EQ(CorrelationOverRange(same, 0, 119), 1.0f);
  EXPECT_FLOAT_EQ(CorrelationOverRange(inverted, -5, 500), -1.0f);
  EXPECT_FLOAT_EQ(CorrelationOverRange(inverted, 10, 5), 1.0f);
  EXPECT_FLOAT_EQ(CorrelationOverRange(silent, 0, 119), 1.0f);
  EXPECT_FLOAT_EQ(BandLevelOverRange(inverted, 10, 5), -200.0f);
  EXPECT_NEAR(BandLevelOverRange(same, 0, 119), -30.0f, 1e-4);
}

TEST(BandCorrelation, BinsOfTheBands)
{
  // With bin i holding i + 1 in both channels, a band's power is the mean of (i + 1)^2 over its bins.
  for (const auto& [n, band, lo, hi] : {std::tuple{4096u, 0, 1u, 3u}, std::tuple{4096u, 1, 1u, 3u},
                                        std::tuple{4096u, 60, 55u, 57u}, std::tuple{4096u, 119, 1650u, 1747u},
                                        std::tuple{32768u, 0, 13u, 15u}, std::tuple{32768u, 119, 13197u, 13981u}}) {
    std::vector<std::complex<double>> spec(n / 2 + 1);
    for (size_t i = 0; i < spec.size(); ++i) spec[i] = double(i + 1);
    BandCorrelationData data;
    ComputeBandCorrelation(data, spec.data(), spec.data(), n, 48000.0);
    double sum = 0.0;
    for (unsigned i = lo; i <= hi; ++i) sum += double(i + 1) * double(i + 1);
    EXPECT_NEAR(data.powerL[band], sum / (hi - lo + 1), 1e-3 * sum / (hi - lo + 1)) << n << " band " << band;
  }
}

}  // namespace
