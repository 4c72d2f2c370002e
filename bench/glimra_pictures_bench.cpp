// Glimra's module pictures on the user-interface thread: the work of one frame for the spectrogram (1000 x 500
// cells), the stereo spectrum (Glow at Blur Max) and the goniometer glow (512 x 512), alone and together, the three
// again on a signal with transients that glow hot, and a whole spectrogram repaint at the largest size, as shares of
// the 16.7 ms frame at 60 frames per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "GlimraParams.h"
#include "GoniometerImage.h"
#include "Snapshot.h"
#include "SpectrogramImage.h"
#include "SpectrumCurveState.h"
#include "StereoSpectrumImage.h"
#include "ViewState.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr double kFrame = 1.0 / 60.0;

struct Pictures {
  // transients: a beat four times a second lifts the whole spectrum by 9 dB for a frame, and one sample in fifty
  // peaks at three times the noise's level, so both glow pictures have hot glow to work out.
  explicit Pictures(bool withTransients) : transients(withTransients)
  {
    std::mt19937 rng(11);
    std::normal_distribution<float> level(-60.0f, 12.0f);
    snapshot.fftSize = 32768;
    for (auto& s : snapshot.spectra) {
      s.resize(snapshot.fftSize / 2 + 1);
      for (float& v : s) v = level(rng);
    }
    beat = snapshot;
    for (auto& s : beat.spectra)
      for (float& v : s) v += 9.0f;
    // A new block of stereo noise each frame, as the goniometer gets from the audio, cycling through a few.
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::uniform_int_distribution<int> oneIn(0, 49);
    for (auto& block : pairs) {
      block.resize(2 * 800);
      for (float& v : block) v = noise(rng) * (transients && oneIn(rng) == 0 ? 3.0f : 1.0f);
    }

    state.width = 1100;
    state.height = 640;
    ModuleLayout layout = ModuleLayout::Empty();
    ModuleLayout::Parse("T:7;max=-1", layout);
    state.layout = layout;
    const auto& table = GlimraParamTable();
    for (int i = 0; i < kGlimraNumParams; ++i) state.params[i] = table[size_t(i)].defaultValue;
    state.params[39] = 1;  // Glow
    state.params[53] = 4;  // Blur Max

    const glimra_modules::Palette palette = glimra_modules::BuildSpectrogramPalette(state.colours.moduleColours[6], false);
    spectrogram.SetColourState(palette, 90, 1.6f);
    spectrogram.Resize(1000, 500);
    goniometer.Resize(512);
    // The glow's colours and blur as the view sets them.
    goniometer.blur = int(state.params[50]);
    goniometer.base = state.colours.moduleColours[4][0];
    goniometer.hotColour = state.colours.moduleColours[4][2];
    // Ten seconds of frames: the afterglows have settled, so every repetition meets the same amount of glow.
    for (int i = 0; i < 600; ++i) Frame();
  }

  const spectrum::Snapshot& Spectra() const { return transients && frame % 15 == 0 ? beat : snapshot; }

  // The spectrogram's share of the view's update, on a plot of 1000 x 500 cells.
  void SpectrogramFrame()
  {
    SpectrumCurveSettings request;
    request.channel = 4;
    request.speed = 2;
    request.smoothing = 4;
    request.averageSeconds = 6;
    spectrogramCurve.Update(Spectra(), request, spectrogram.F, kFrame);
    std::vector<float> column = spectrogramCurve.display[0];
    for (size_t i = 0; i < column.size(); ++i)
      column[i] = glimra_modules::PowerMeanDb(column[i], spectrogramCurve.display[1][i]);
    spectrogram.Advance(column, 6, 10, kFrame);
  }
  void StereoFrame() { stereo.Update(state, stereoCurve, Spectra(), kFrame); }
  void GoniometerFrame()
  {
    goniometer.Update(pairs[block], 2.0f, kFrame, 0.7);
    block = (block + 1) % pairs.size();
  }
  void Frame()
  {
    // A frame's worth of audio analysed each frame, as while the host plays.
    snapshot.measuredSeconds += kFrame;
    beat.measuredSeconds = snapshot.measuredSeconds;
    SpectrogramFrame();
    StereoFrame();
    GoniometerFrame();
    ++frame;
  }

  bool transients;
  int frame = 0;
  spectrum::Snapshot snapshot, beat;
  std::array<std::vector<float>, 16> pairs;
  size_t block = 0;
  ViewState state;
  SpectrumCurveState spectrogramCurve, stereoCurve;
  glimra_modules::SpectrogramImage spectrogram;
  glimra_modules::StereoSpectrumImage stereo;
  glimra_modules::GoniometerImage goniometer;
};

Pictures& Shared()
{
  static Pictures p(false);
  return p;
}

void Report(benchmark::State& state)
{
  state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetMs * 1e-3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PicturesOneFrame(benchmark::State& state)
{
  Pictures& p = Shared();
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: p.SpectrogramFrame(); break;
      case 1: p.StereoFrame(); break;
      case 2: p.GoniometerFrame(); break;
      default: p.Frame(); break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["stereo_cells"] = double(p.stereo.W) * double(p.stereo.H);
  Report(state);
}
BENCHMARK(BM_PicturesOneFrame)->ArgName("picture")->Arg(0)->Arg(1)->Arg(2)->Arg(-1)->Unit(benchmark::kMillisecond);

void BM_PicturesWithTransients(benchmark::State& state)
{
  static Pictures p(true);
  for (auto _ : state) {
    p.Frame();
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_PicturesWithTransients)->Unit(benchmark::kMillisecond);

void BM_SpectrogramFullRepaint(benchmark::State& state)
{
  glimra_modules::SpectrogramImage image;
  image.SetColourState(glimra_modules::BuildSpectrogramPalette(ColourSet{}, true), 90, 1.6f);
  image.Resize(2048, 2048);
  for (auto _ : state) {
    image.Repaint();
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_SpectrogramFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
