#include "ShownPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ModuleAreaGeometry.h"
#include "ModuleDrawers.h"

namespace gm = glimra_modules;

namespace {

bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Levels the same as drawn: equal, or both at or below the scale's floor.
bool SameLevel(double a, double b, double floor)
{
  return SameValue(a, b) || (!(a > floor) && !(b > floor) && !std::isnan(a) && !std::isnan(b));
}

template <typename T>
bool SameLevels(const std::vector<T>& a, const std::vector<T>& b, double floor)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameLevel(double(a[i]), double(b[i]), floor)) return false;
  return true;
}

template <typename T, size_t N>
bool SameValues(const T (&a)[N], const T (&b)[N])
{
  for (size_t i = 0; i < N; ++i)
    if (!SameValue(double(a[i]), double(b[i]))) return false;
  return true;
}

// The level meters' peak hold shows only above the level range's floor (-96 dB at most); the timers and the crest
// factor's pieces are not drawn.
bool SameLevelData(const gm::LevelDisplayData& a, const gm::LevelDisplayData& b)
{
  for (int c = 0; c < 2; ++c)
    if (!SameLevel(a.peakHold[c], b.peakHold[c], -100)) return false;
  return SameValues(a.peak, b.peak) && SameValues(a.rms, b.rms) && SameValues(a.clip, b.clip) &&
         SameValues(a.tpMax, b.tpMax) && SameValues(a.crest, b.crest) && SameValue(a.correlation, b.correlation) &&
         a.correlationValid == b.correlationValid && a.surroundLayout == b.surroundLayout &&
         a.surroundChannels == b.surroundChannels && SameValues(a.surroundPeak, b.surroundPeak) &&
         SameValues(a.surroundRms, b.surroundRms) && SameValues(a.surroundTruePeak, b.surroundTruePeak) &&
         SameValues(a.pairCorrelation, b.pairCorrelation) && SameValues(a.pairValid, b.pairValid);
}

bool SameLoudness(const gm::LoudnessReadout& a, const gm::LoudnessReadout& b)
{
  return SameValue(a.momentary, b.momentary) && SameValue(a.shortTerm, b.shortTerm) &&
         SameValue(a.integrated, b.integrated) && SameValue(a.range, b.range) &&
         SameValue(a.truePeakMax, b.truePeakMax) && SameValue(a.momentaryMax, b.momentaryMax) &&
         SameValue(a.shortTermMax, b.shortTermMax) && SameValue(a.historySeconds, b.historySeconds);
}

// A ring of `columns` drawn from `start` on: the same picture when every row reads the same from its start.
bool SameRing(const std::vector<uint8_t>& a, int startA, const std::vector<uint8_t>& b, int startB, int columns,
              int rows)
{
  if (a.size() != b.size() || a.size() != size_t(columns) * size_t(rows) * 4) return false;
  if (startA == startB) return a == b;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* ra = a.data() + size_t(r) * size_t(columns) * 4;
    const uint8_t* rb = b.data() + size_t(r) * size_t(columns) * 4;
    for (int c = 0; c < columns; ++c) {
      const int ca = (startA + c) % columns, cb = (startB + c) % columns;
      if (std::memcmp(ra + size_t(ca) * 4, rb + size_t(cb) * 4, 4) != 0) return false;
    }
  }
  return true;
}

// The band display as drawn: the bands, their marks and the history rows newest first.
bool SameBands(const BandCorrelationDisplay& a, const BandCorrelationDisplay& b)
{
  if (!SameValues(a.correlation, b.correlation) || !SameValues(a.level, b.level) ||
      !SameValues(a.lowest, b.lowest) || a.maxLevel != b.maxLevel || a.historyCount != b.historyCount ||
      a.correlationHistory.size() != b.correlationHistory.size() || a.levelHistory.size() != b.levelHistory.size())
    return false;
  const int rows = BandCorrelationDisplay::kHistoryRows, bands = BandCorrelationDisplay::kBands;
  if (a.correlationHistory.size() != size_t(rows) * bands || a.levelHistory.size() != size_t(rows) * bands)
    return a.correlationHistory == b.correlationHistory && a.levelHistory == b.levelHistory;
  for (int i = 0; i < a.historyCount; ++i) {
    const size_t ra = size_t((a.historyPos - i + rows) % rows) * bands;
    const size_t rb = size_t((b.historyPos - i + rows) % rows) * bands;
    if (!std::equal(a.correlationHistory.begin() + std::ptrdiff_t(ra),
                    a.correlationHistory.begin() + std::ptrdiff_t(ra + bands),
                    b.correlationHistory.begin() + std::ptrdiff_t(rb)) ||
        !std::equal(a.levelHistory.begin() + std::ptrdiff_t(ra), a.levelHistory.begin() + std::ptrdiff_t(ra + bands),
                    b.levelHistory.begin() + std::ptrdiff_t(rb)))
      return false;
  }
  return true;
}

// The goniometer's frames as drawn: a run of equal points is one dot, however many samples it took.
bool SameTrace(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const std::vector<float>&x = a[k], &y = b[k];
    size_t i = 0, j = 0;
    while (i + 1 < x.size() && j + 1 < y.size()) {
      if (x[i] != y[j] || x[i + 1] != y[j + 1]) return false;
      const float l = x[i], r = x[i + 1];
      while (i + 1 < x.size() && x[i] == l && x[i + 1] == r) i += 2;
      while (j + 1 < y.size() && y[j] == l && y[j + 1] == r) j += 2;
    }
    if ((i + 1 < x.size()) != (j + 1 < y.size())) return false;
  }
  return true;
}

// A glow picture whose pixels moved by a few 255ths at most: a trace at rest pulses by such steps as frames of audio
// arrive at uneven times (a deposit on one tick, a fade on the next), which is not worth a frame.
bool SameGlow(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 8) return false;
  return true;
}

}  // namespace

ShownPicture::Curve ShownPicture::CurveOf(const SpectrumCurveState& c)
{
  Curve out;
  out.display[0] = c.display[0];
  out.display[1] = c.display[1];
  out.hold = c.hold;
  out.average = c.average;
  out.meanLevel = c.meanLevel;
  out.channel = c.lastChannel;
  return out;
}

// Only points with a value are drawn; where they sit follows their age.
ShownPicture::History ShownPicture::HistoryOf(const gm::LoudnessReadout& r)
{
  History h;
  const size_t n = std::min({r.momentaryHistory.size(), r.shortTermHistory.size(), r.ages.size()});
  for (size_t i = 0; i < n; ++i) {
    if (!(r.momentaryHistory[i] > -200.0f) && !(r.shortTermHistory[i] > -200.0f)) continue;
    h.momentary.push_back(r.momentaryHistory[i]);
    h.shortTerm.push_back(r.shortTermHistory[i]);
    h.ages.push_back(r.ages[i]);
  }
  return h;
}

void ShownPicture::Take(const PictureSources& d)
{
  taken = true;
  state = d.state;
  clock = d.clock;
  level = d.meters.level;
  scope = d.meters.scope;
  const gm::GoniometerData& g = d.meters.goniometer;
  goniometerBlocks = g.blocks;
  goniometerZoom = g.zoom;
  balance = g.balance;
  balanceDb = g.balanceDb;
  balanceValid = g.balanceValid;
  goniometerCorrelation = g.correlation;
  goniometerCorrelationValid = g.correlationValid;
  glowSide = g.glow.side;
  glowPixels = g.glow.pixels;
  loudness = d.meters.loudness;
  loudnessHistory = HistoryOf(d.meters.loudness);
  const gm::SpectrogramImage& sg = d.meters.spectrogram;
  spectrogramColumns = sg.T;
  spectrogramRows = sg.F;
  spectrogramColumn = sg.writeColumn;
  spectrogramPixels = sg.pixels;
  stereoWidth = d.meters.stereoSpectrum.W;
  stereoHeight = d.meters.stereoSpectrum.H;
  stereoPixels = d.meters.stereoSpectrum.pixels;
  spectrum = CurveOf(d.spectrum);
  bandCorrelation = d.bandCorrelation;
}

bool ShownPicture::Matches(const PictureSources& now) const
{
  if (!taken) return false;
  // The clock shows only through what the last frame took from it.
  if (now.state.nowSeconds != state.nowSeconds && clock.ChangesAt(now.state.nowSeconds)) return false;
  ViewState timed = now.state;
  timed.nowSeconds = state.nowSeconds;
  return timed == state && SameModules(now);
}

bool ShownPicture::SameModules(const PictureSources& now) const
{
  const ModuleLayout& layout = state.layout;
  const gm::ModuleMeters& m = now.meters;
  if (LayoutShows(layout, 0)) {
    const SpectrumCurveState& c = now.spectrum;
    const bool average = std::clamp(state.ParamInt(40), 0, 3) >= 1, hold = state.Param(7) >= 0.5;
    // The plot's floor as the drawer takes it: nothing below it shows.
    const double floor = std::isfinite(state.Param(6)) ? -std::clamp(state.Param(6), 30.0, 160.0) : -90.0;
    if (c.lastChannel != spectrum.channel || !SameLevels(c.display[0], spectrum.display[0], floor) ||
        !SameLevels(c.display[1], spectrum.display[1], floor) || (hold && !SameLevels(c.hold, spectrum.hold, floor)) ||
        (average && !SameLevels(c.average, spectrum.average, floor)) ||
        // The mean level anchors the colours by level, the only place it shows.
        (!state.IsVintage(0) && gm::SpectrumPaintsByLevel(state, state.colours) && c.meanLevel != spectrum.meanLevel))
      return false;
  }
  if (LayoutShows(layout, 1) &&
      (!SameLoudness(m.loudness, loudness) || !(HistoryOf(m.loudness) == loudnessHistory)))
    return false;
  if ((LayoutShows(layout, 3) || LayoutShows(layout, 8) || LayoutShows(layout, 9)) &&
      !SameLevelData(m.level, level))
    return false;
  if (LayoutShows(layout, 4)) {
    const gm::GoniometerData& g = m.goniometer;
    if (!SameTrace(g.blocks, goniometerBlocks) || g.zoom != goniometerZoom || !SameValue(g.balance, balance) ||
        !SameValue(g.balanceDb, balanceDb) || g.balanceValid != balanceValid ||
        !SameValue(g.correlation, goniometerCorrelation) || g.correlationValid != goniometerCorrelationValid ||
        g.glow.side != glowSide || !SameGlow(g.glow.pixels, glowPixels))
      return false;
  }
  if (LayoutShows(layout, 5) && (m.scope.sampleRate != scope.sampleRate || m.scope.gain != scope.gain ||
                                 m.scope.first != scope.first || m.scope.second != scope.second))
    return false;
  if (LayoutShows(layout, 6)) {
    const gm::SpectrogramImage& sg = m.spectrogram;
    if (sg.T != spectrogramColumns || sg.F != spectrogramRows ||
        !SameRing(sg.pixels, sg.writeColumn, spectrogramPixels, spectrogramColumn, sg.T, sg.F))
      return false;
  }
  if (LayoutShows(layout, 7) &&
      (m.stereoSpectrum.W != stereoWidth || m.stereoSpectrum.H != stereoHeight || m.stereoSpectrum.pixels != stereoPixels))
    return false;
  if (LayoutShows(layout, 9) && !SameBands(now.bandCorrelation, bandCorrelation)) return false;
  return true;
}
