// The Playback page's two meter columns: peaks and loudness of both sides as they are heard.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

namespace {
// Must stay in falling order: MeterY searches it from the top and gives each of the six steps the
// same height. DrawLevelMeter also prints these values as the scale.
constexpr double kBreakpoints[7] = {0, -6, -12, -18, -24, -36, -60};

// The largest absolute sample of both channels in 50 ms from a start time.
void WindowPeaks(const PreparedFile& f, double rate, double start, float& left, float& right)
{
  // Cleared before the checks, so a missing source, a bad rate or a start that isn't finite reads
  // as silence.
  left = right = 0.f;
  if (!f.source || !(rate > 0.0) || !std::isfinite(start)) return;
  const std::vector<float>& l = f.source->left;
  const std::vector<float>& r = f.source->right;
  // At 48000 Hz a start of 1 s covers samples 48000 to 50399. A start of -0.025 s gives from = 0
  // and to = 1200, so only the part of the window inside the file counts.
  const double from = std::max(0.0, std::floor(rate * start));
  const double to = std::min(std::floor(rate * start) + std::floor(rate * 0.05), double(l.size()));
  // The start is capped at the file's length before it becomes a size_t; past the end the loop
  // doesn't run.
  for (size_t i = size_t(std::min(from, double(l.size()))); double(i) < to; ++i) {
    left = std::max(left, std::fabs(l[i]));
    // The loop follows the left channel's length, so a shorter right channel needs its own bounds
    // check.
    if (i < r.size()) right = std::max(right, std::fabs(r[i]));
  }
}
}  // namespace

// Maps dB to a design y between 264 (0 dB and above) and 520 (-60 dB, below it, or NaN), linear
// within each step. For -9 dB, k is 1 and the fraction (-6 + 9) / 6 = 0.5, so y = 264 + 1.5 * 256
// / 6 = 328.
float MainView::MeterY(double level)
{
  const double u = std::isnan(level) ? -1000.0 : std::min(level, 0.0);
  for (int k = 0; k < 6; ++k) {
    if (u >= kBreakpoints[k + 1])
      return float(264.0 + (k + (kBreakpoints[k] - u) / (kBreakpoints[k] - kBreakpoints[k + 1])) * 256.0 / 6.0);
  }
  return 520.f;
}

// Gathers the figures for both sides in one place. NoteMeters and DrawPlaybackMeters both call it,
// so what is noted and what is drawn follow the same rules.
MainView::MeterReadings MainView::ReadMeters() const
{
  const CompareEngine& engine = plug->Engine();
  const Player& player = plug->GetPlayer();
  const bool live = plug->LiveInput();
  const double gA = engine.ReferenceGainDb(), gB = engine.SourceGainDb();
  const double rate = engine.sampleRate;
  const bool playing = player.PublishedPlaying();
  const double timeline = rate > 0.0 ? double(player.PublishedTimeline()) / rate : 0.0;
  const double none = -std::numeric_limits<double>::infinity();
  MeterReadings m;

  float aLeft = 0.f, aRight = 0.f;
  double aLoudness = none;
  if (live) {
    const float trim = float(std::pow(10.0, engine.trimA / 20.0));
    aLeft = plug->InputPeak(0) * trim;
    aRight = plug->InputPeak(1) * trim;
    aLoudness = plug->LiveIntegratedLufs() + gA;
  } else {
    // File peaks need a running player, while the loudness below is a stored value plus gain and
    // stays readable when stopped.
    if (playing && engine.reference) {
      WindowPeaks(*engine.reference, rate, timeline, aLeft, aRight);
      const float gain = float(std::pow(10.0, gA / 20.0));
      aLeft *= gain;
      aRight *= gain;
    }
    if (engine.reference) aLoudness = engine.reference->integratedLufs + gA;
  }

  float bLeft = 0.f, bRight = 0.f;
  double bLoudness = none;
  const PreparedFile* file = engine.SelectedFile();
  if (file) {
    if (playing) {
      // With live input, B has its own published position. Otherwise it follows the shared
      // timeline plus its offset: 10 s with an offset of 0.25 s reads the file from 10.25 s.
      const double start = live ? (rate > 0.0 ? double(player.PublishedBPosition()) / rate : 0.0)
                                : timeline + engine.SourceOffset(size_t(engine.selected));
      WindowPeaks(*file, rate, start, bLeft, bRight);
      const float gain = float(std::pow(10.0, gB / 20.0));
      bLeft *= gain;
      bRight *= gain;
    }
    bLoudness = file->integratedLufs + gB;
  }
  m.peaks = {{{aLeft, aRight}, {bLeft, bRight}}};
  m.loudness = {aLoudness, bLoudness};
  return m;
}

namespace {
// A channel's level as its bar shows it: dB, -100 for silence; the bar is drawn above -60 dB only.
double BarLevel(float peak) { return peak > 0.f ? 20.0 * std::log10(double(peak)) : -100.0; }
// Rejects the negative infinity that ReadMeters leaves for a side without a file, as well as NaN
// and values at or below -70.
bool LoudnessShown(double loudness) { return std::isfinite(loudness) && loudness > -70.0; }
}  // namespace

// Notes the meters as they appear, not as raw measurements: loudness goes in as its printed text,
// so -14.02 and -13.98 both count as "-14.0". The limits must match those in DrawLevelMeter, or a
// visible change could go unnoted.
void MainView::NoteMeters(ShownValues& v) const
{
  const MeterReadings m = ReadMeters();
  for (int side = 0; side < 2; ++side) {
    for (float peak : m.peaks[size_t(side)]) {
      // At -60 dB or lower no bar is drawn, and NaN stands for that, apart from every real bar
      // height.
      const double level = BarLevel(peak);
      // The bar's top in sixteenths of a design unit.
      v.Note(level > -60.0 ? std::round(double(MeterY(level)) * 16.0) : std::nan(""));
    }
    const double loudness = m.loudness[size_t(side)];
    v.Note(LoudnessShown(loudness) ? FormatNumber("%.1f", loudness) : std::string("--"));
  }
}

void MainView::DrawPlaybackMeters(ig::IGraphics& g)
{
  const MeterReadings m = ReadMeters();
  for (float x : {938.f, 1078.f}) g.DrawLine(Colour(34, 49, 60), X(x), Y(212), X(x), Y(674), LineWidth(1));
  DrawLevelMeter(g, 950, 0, "MIX A", ThemeA(), m.peaks[0][0], m.peaks[0][1], m.loudness[0]);
  DrawLevelMeter(g, 1090, 1, "MIX B", ThemeB(), m.peaks[1][0], m.peaks[1][1], m.loudness[1]);
}

void MainView::DrawLevelMeter(ig::IGraphics& g, float x, int side, const char* caption, const ig::IColor& colour,
                              float peakLeft, float peakRight, double loudness)
{
  const ig::IColor light = kLightText;
  g.DrawText(Style(kFontLabelBold, 24, colour), caption, R(x, 212, x + 124, 250));
  for (int i = 0; i < 2; ++i) {
    const float gx = x + 4.f + 26.f * float(i);
    const float peak = i == 0 ? peakLeft : peakRight;
    const double level = BarLevel(peak);
    g.FillRoundRect(Colour(12, 20, 26), R(gx, 264, gx + 16, 520), S(8));
    // The bar grows upwards from the fixed bottom at 520; only its top depends on the level.
    if (level > -60.0) g.FillRoundRect(colour, R(gx, MeterY(level), gx + 16, 520), S(8));
    g.DrawText(Style(kFontLabel, 19.5f, light, ig::EAlign::Center), i == 0 ? "L" : "R", R(gx - 6, 526, gx + 22, 556));
  }
  for (double t : kBreakpoints) {
    // Labels are placed by the same mapping as the bars, so -12 sits at about 349.3, exactly where
    // a -12 dB bar ends.
    const float y = MeterY(t);
    g.DrawText(Style(kFontLabel, 19.5f, light), FormatNumber("%.0f", t).c_str(), R(x + 52, y - 14, x + 92, y + 14));
  }
  DrawTrimFader(g, x + 94, side, colour);
  g.DrawLine(Colour(36, 51, 62), X(x), Y(572), X(x + 124), Y(572), LineWidth(1));
  const bool shown = LoudnessShown(loudness);
  // The formatted string is a temporary that lives until the end of this full expression, so its
  // pointer holds for the DrawText call but must not be kept in a variable.
  g.DrawText(Style(kFontDigits, 38, colour), shown ? FormatNumber("%.1f", loudness).c_str() : "--",
             R(x + 2, 578, x + 126, 632));
  g.DrawText(Style(kFontLabel, 19.5f, light), "LUFS I", R(x + 2, 632, x + 126, 664));
}

}  // namespace kelvara::ui
