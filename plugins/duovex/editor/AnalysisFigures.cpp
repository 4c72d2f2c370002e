/*
 * Turns measurements into the numbers and captions of the analysis pages, and steps the settings
 * through their choices. Missing signal travels as NaN or minus infinity, which the figure
 * functions print as dashes. The Next functions walk a fixed list and the caption functions put
 * the setting into words. Nothing is remembered between calls; the current value comes from the
 * caller.
 */
#include "AnalysisFigures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "MainView.h"
#include "shared/ui/CNumbers.h"

namespace kelvara {

double ChannelCorrelation(const MixAnalysis& record) { return record.Correlation(); }

}  // namespace kelvara

namespace kelvara::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Quiet means a mean channel power of -80 dB or less, a sum of about 2e-8. The 1e-30 avoids the
// logarithm of zero, and the negation makes NaN count as quiet.
bool Quiet(double sum) { return !(10.0 * std::log10(sum / 2.0 + 1e-30) > -80.0); }

// The value after the one that equals current; anything else gives the first.
double NextOf(double current, std::initializer_list<double> steps)
{
  const double* v = steps.begin();
  // Exact comparison works because current normally comes from the same list. In {0.2, 0.5, 1, 3},
  // 0.5 leads to 1 and 3 wraps to 0.2.
  for (size_t i = 0; i < steps.size(); ++i)
    if (current == v[i]) return v[(i + 1) % steps.size()];
  return v[0];
}

}  // namespace

// Holds pointers to the averages, not copies, so the record must outlive the result.
BandEnergies EnergiesOf(const MixAnalysis& record)
{
  const auto& p = record.AveragePower();
  return {&p[0], &p[1], &p[2]};
}

float StereoBandValue(bool widthMode, const BandEnergies& energies, int band)
{
  if (!energies.first || band < 0 || band >= MixAnalysis::kBands) return float(kNaN);
  const auto b = size_t(band);
  const double e1 = (*energies.first)[b], e2 = (*energies.second)[b], x = (*energies.cross)[b];
  const double s = e1 + e2;
  if (Quiet(s)) return float(kNaN);
  // Width is 0 for equal channels (1, 1, cross 1), 0.5 for unrelated ones (cross 0) and 1 for
  // opposite ones (cross -1).
  if (widthMode) return float(std::clamp((s - 2.0 * x) / (2.0 * s), 0.0, 1.0));
  // Balance runs from -1, all in the first channel, to 1, all in the second: powers 1 and 3 give
  // 0.5.
  return float(std::clamp((e2 - e1) / s, -1.0, 1.0));
}

double BandCorrelation(double left, double right, double cross)
{
  if (Quiet(left + right)) return kNaN;
  // The small term prevents division by zero when just one channel is silent; the result is then
  // 0.
  return std::clamp(cross / std::sqrt(left * right + 1e-30), -1.0, 1.0);
}

std::string TimelineLabel(double seconds) { return FormatClock(seconds).substr(0, 5); }

std::string LoudnessFigure(double lufs)
{
  return std::isfinite(lufs) && lufs > -70.0 ? FormatC("%.1f", lufs) : std::string("--");
}

std::string FiniteFigure(double value) { return std::isfinite(value) ? FormatC("%.1f", value) : std::string("--"); }

// A 90 s window centred on the position and held inside the timeline: of 300 s, position 100
// starts at 55 and 290 at 210. Timelines under 90 s start at 0.
double LoudnessWindowStart(double positionSeconds, double timelineSeconds)
{
  const double p = std::isfinite(positionSeconds) ? positionSeconds : 0.0;
  return std::max(0.0, std::min(timelineSeconds - 90.0, p - 45.0));
}

// One value per 0.1 s, so 1.25 s reads index 12. Outside the series the answer is minus infinity,
// which LoudnessFigure shows as dashes.
double SeriesValueAt(const std::vector<float>& series, double seconds)
{
  const double k = std::trunc(seconds / 0.1);
  if (!(k >= 0.0) || k >= double(series.size())) return -std::numeric_limits<double>::infinity();
  return double(series[size_t(k)]);
}

void FindNegativeSections(const std::deque<HistoryPoint>& history, std::vector<NegativeSection>& out)
{
  out.clear();
  bool open = false;
  double start = 0.0, previous = 0.0;
  auto close = [&](double end) {
    // Sections shorter than 1 s are dropped; the 1e-9 forgives rounding in the times.
    if (open && end - start >= 1.0 - 1e-9) out.push_back({start, end});
    open = false;
  };
  for (const HistoryPoint& p : history) {
    const bool negative = std::isfinite(p.correlation) && p.correlation < 0.0f;
    if (negative && !open) {
      open = true;
      start = p.time;
    } else if (!negative) {
      // The section ends at the last negative point, not at this one. A NaN correlation ends it
      // too.
      close(previous);
    }
    previous = p.time;
  }
  // Closes a section still running when the history ends.
  close(previous);
}

size_t LastPointAtOrBefore(const std::deque<HistoryPoint>& history, double t)
{
  // Times rise with the index, so the answer is one before the first later record.
  const auto later = std::upper_bound(history.begin(), history.end(), t,
                                      [](double v, const HistoryPoint& p) { return v < p.time; });
  // Gives 0 also when the history is empty or starts after t, so the caller must check for an
  // empty one before indexing.
  return later == history.begin() ? 0 : size_t(later - history.begin()) - 1;
}

double NextSmoothing(double octaves) { return NextOf(octaves, {1.0 / 24.0, 1.0 / 12.0, 1.0 / 6.0, 1.0 / 3.0, 1.0}); }
double NextDecay(double dbPerSecond) { return NextOf(dbPerSecond, {5.0, 10.0, 20.0, 40.0, 80.0}); }
double NextPeakHold(double seconds)
{
  return NextOf(seconds, {0.0, 2.0, 5.0, std::numeric_limits<double>::infinity()});
}
double NextAveraging(double seconds) { return NextOf(seconds, {0.2, 0.5, 1.0, 3.0}); }
double NextHistoryLength(double seconds) { return NextOf(seconds, {30.0, 60.0, 120.0, 300.0}); }
// Cycles from -1, the full range, through bands 0 to 5 and back to -1.
int NextMeasureBand(int band) { return band < -1 || band >= 5 ? -1 : band + 1; }
double NextGuideLine(double db) { return NextOf(db, {0.0, 6.0, 8.0, 10.0, 12.0}); }
int NextMarkedBand(int band) { return band < -1 || band >= 5 ? -1 : band + 1; }

const char* LiveBandName(int band)
{
  static const char* const kNames[6] = {"Sub", "Bass", "Low Mid", "Mid", "High Mid", "High"};
  return kNames[std::clamp(band, 0, 5)];
}

std::string SmoothingCaption(double octaves)
{
  // The limits lie between the steps, so rounding cannot pick the wrong caption: 1/12 is 0.083,
  // below 0.1.
  const char* fraction = octaves < 0.05 ? "1/24" : octaves < 0.1 ? "1/12" : octaves < 0.2 ? "1/6"
                         : octaves < 0.5 ? "1/3" : "1";
  return std::string("Glättung ") + fraction + " Okt";
}

std::string DecayCaption(double dbPerSecond) { return FormatC("Abklingen %.0f dB/s", dbPerSecond); }

std::string PeakHoldCaption(double seconds)
{
  if (!(seconds > 0.0)) return "Hold aus";
  if (std::isinf(seconds)) return "Hold ∞";
  return FormatC("Hold %.0f s", seconds);
}

std::string AveragingCaption(double seconds)
{
  return seconds < 1.0 ? FormatC("Mittelung %.1f s", seconds) : FormatC("Mittelung %.0f s", seconds);
}

std::string HistoryLengthCaption(double seconds) { return FormatC("Verlauf %.0f s", seconds); }

std::string MeasureBandCaption(int band)
{
  return band == -1 ? std::string("Messbereich: Full") : std::string("Messbereich: ") + LiveBandName(band);
}

std::string GuideLineCaption(double db) { return db > 0.0 ? FormatC("Linie %.0f dB", db) : std::string("Linie aus"); }

std::string PsrDetailLine(double peakDb, double shortTermLufs)
{
  if (!std::isfinite(peakDb) || !(shortTermLufs > -70.0)) return "--";
  return FormatC("Peak %.1f · ST %.1f", peakDb, shortTermLufs);
}

std::string LiveTimeLabel(int i, double historyLength)
{
  // Five marks from oldest to now: with 60 s of history, 0 is -60 s, 1 is -45 s and 4 is the
  // present.
  if (i >= 4) return "jetzt";
  return FormatC("-%.0f s", (4 - i) * historyLength / 4.0);
}

}  // namespace kelvara::ui
