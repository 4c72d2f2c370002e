/*
 * Turns the stored level series of A, B and the loaded list into quiet, middle and loud levels per
 * band, then into the scale that holds them. BuildBandStatistics resets the records, works out one
 * gain per list file, fills the broad bands and, for the curve styles, the third octaves, and
 * finally rounds the scale. The drawing side passes the same style to the text functions, so
 * figures and captions agree.
 */
#include "BandStatistics.h"

#include <algorithm>
#include <cmath>

#include "shared/ui/CNumbers.h"

namespace kelvara::ui {
namespace {

// Band j runs from entry j to entry j + 1, so four bands need five edges.
constexpr double kEdges[5] = {20.0, 250.0, 2000.0, 8000.0, 20000.0};

LevelStats Shifted(LevelStats s, double by)
{
  s.low += by, s.median += by, s.high += by;
  return s;
}

// Keeps 2 dB of air above the loud end and below the quiet end; invalid records leave the scale
// alone.
void Widen(const LevelStats& s, double& top, double& bottom)
{
  if (!s.valid) return;
  top = std::max(top, s.high + 2.0);
  bottom = std::min(bottom, s.low - 2.0);
}

bool Loud(double lufs) { return std::isfinite(lufs) && lufs > -70.0; }

}  // namespace

const char* BroadBandName(int band)
{
  static const char* const kNames[4] = {"Bass", "Tiefmitten", "Mitten", "Höhen"};
  return kNames[std::clamp(band, 0, 3)];
}

const char* BroadBandRange(int band)
{
  static const char* const kRanges[4] = {"20–250 Hz", "250 Hz–2 kHz", "2–8 kHz", "8–20 kHz"};
  return kRanges[std::clamp(band, 0, 3)];
}

double BroadBandLow(int band) { return kEdges[std::clamp(band, 0, 3)]; }
double BroadBandHigh(int band) { return kEdges[std::clamp(band, 0, 3) + 1]; }
// Index 16 is 1 kHz, so 0 lies near 24.8 Hz and 28 at 16 kHz.
double ThirdOctaveCentre(int k) { return 1000.0 * std::pow(2.0, (k - 16) / 3.0); }

// Dividing a band's power by its width in octaves makes wide and narrow bands comparable on one
// curve. 250 Hz to 2 kHz is 3 octaves, giving about -4.8 dB; 2 to 8 kHz is 2 octaves, giving about
// -3 dB.
double BroadBandShift(int style, int band)
{
  if (style == kBandBars) return 0.0;
  return -10.0 * std::log10(std::log2(BroadBandHigh(band) / BroadBandLow(band)));
}

// A third octave is narrower than an octave, so its shift is upwards, about +4.8 dB.
double ThirdOctaveShift(int style) { return style == kBandBars ? 0.0 : -10.0 * std::log10(1.0 / 3.0); }

// With A at -9, a file at -14 and gainA 0 the result is +5 dB. Unmatched values, live input or a
// loudness not above -70 on either side give 0, without gainA.
double ListGain(const BandStatsInput& in, const PreparedFile& file)
{
  if (!in.matched || !in.a || in.liveInput || !Loud(in.a->integratedLufs) || !Loud(file.integratedLufs)) return 0.0;
  return in.gainA + std::clamp(in.a->integratedLufs - file.integratedLufs, -24.0, 24.0);
}

void BuildBandStatistics(const BandStatsInput& in, BandStatsRecords& out)
{
  out = BandStatsRecords{};
  const PreparedFile* a = in.liveInput ? nullptr : in.a;
  const bool curves = in.style != kBandBars;
  const bool bars = in.style != kBandCurves;
  out.listCount = int(in.list.size());

  // Same order as the list, because LevelDistribution gets series and gains as parallel vectors.
  std::vector<double> gains;
  gains.reserve(in.list.size());
  for (const PreparedFile* f : in.list) gains.push_back(ListGain(in, *f));
  std::vector<const std::vector<float>*> series(in.list.size());
  std::vector<double> seriesGains(in.list.size());

  for (int j = 0; j < kBroadBands; ++j) {
    const double g = BroadBandShift(in.style, j);
    if (a) out.a[size_t(j)] = Shifted(BandLevelStats(a->bandSeries, j, in.gainA), g);
    if (in.b) out.b[size_t(j)] = Shifted(BandLevelStats(in.b->bandSeries, j, in.gainB), g);
    for (size_t f = 0; f < in.list.size(); ++f) series[f] = &in.list[f]->bandSeries[size_t(j)];
    out.list[size_t(j)] = Shifted(LevelDistribution(series, gains), g);
  }
  if (curves) {
    const double g = ThirdOctaveShift(in.style);
    for (int k = 0; k < kThirdOctaves; ++k) {
      if (a) out.a3[size_t(k)] = Shifted(ThirdOctaveLevelStats(a->thirdOctaveSeries, k, in.gainA), g);
      if (in.b) out.b3[size_t(k)] = Shifted(ThirdOctaveLevelStats(in.b->thirdOctaveSeries, k, in.gainB), g);
      series.clear();
      seriesGains.clear();
      for (size_t f = 0; f < in.list.size(); ++f) {
        // A file without this third is left out of both vectors together, otherwise later files
        // would be paired with the wrong gain.
        if (size_t(k) >= in.list[f]->thirdOctaveSeries.size()) continue;
        series.push_back(&in.list[f]->thirdOctaveSeries[size_t(k)]);
        seriesGains.push_back(gains[f]);
      }
      out.list3[size_t(k)] = Shifted(LevelDistribution(series, seriesGains), g);
    }
  }

  double top = -12.0, bottom = -42.0;
  if (bars)
    for (int j = 0; j < kBroadBands; ++j) {
      Widen(out.a[size_t(j)], top, bottom);
      Widen(out.b[size_t(j)], top, bottom);
      Widen(out.list[size_t(j)], top, bottom);
    }
  if (curves)
    for (int k = 2; k <= 26; ++k) {
      Widen(out.a3[size_t(k)], top, bottom);
      Widen(out.b3[size_t(k)], top, bottom);
      Widen(out.list3[size_t(k)], top, bottom);
    }
  const double span = in.style == kBandBars ? 72.0 : 48.0;
  // Both ends go outwards to multiples of 6, and the span limit cuts the quiet end. A loud end of
  // -9.5 and a quiet end of -60 give -6 and -66 in bars, but -6 and -54 in the curve styles.
  out.top = std::ceil(top / 6.0) * 6.0;
  out.bottom = std::max(out.top - span, std::floor(bottom / 6.0) * 6.0);
}

// Spreads are high minus low, so gains and per-octave shifts cancel out of them. The difference
// shown in bars is B's median minus A's and does include the two gains.
std::string DynamicsText(int style, int band, const LevelStats& a, const LevelStats& b)
{
  std::string text;
  if (style == kBandBars) {
    if (a.valid) text = FormatC("A %.1f LU", a.high - a.low);
    if (b.valid) text += (text.empty() ? "" : "  ") + FormatC("B %.1f LU", b.high - b.low);
    if (a.valid && b.valid) text += FormatC("  Δ %+.1f", b.median - a.median);
    return text.empty() ? "--" : text;
  }
  text = BroadBandName(band);
  if (a.valid) text += FormatC("  A %.1f", a.high - a.low);
  if (b.valid) text += FormatC("  B %.1f", b.high - b.low);
  text += a.valid || b.valid ? " LU" : "  --";
  return text;
}

std::string ListLegend(int files, bool matched)
{
  return FormatC("Liste: %d Dateien", files) + (matched ? ", angeglichen" : "");
}

const char* BandFootnote(int style)
{
  switch (style) {
    case kBandBars: return "Balken: leise bis laute Stellen (10–90 %), Strich: Mittelwert";
    case kBandCurves: return "je Oktave · Fläche: leise bis laute Stellen (10–90 %), Linie: Mittelwert";
    default: return "je Oktave · Fläche/Balken: 10–90 %, Linie: Mittelwert";
  }
}

}  // namespace kelvara::ui
