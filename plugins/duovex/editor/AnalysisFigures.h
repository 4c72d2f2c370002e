#pragma once
// What the analysis views compute before they draw: stereo and correlation values of the live records, the
// loudness history window and table cells, negative-correlation sections, the steps of the views' buttons and the
// texts they show. Kept apart from the drawing so each rule can be checked without a picture.
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "LiveAnalysis.h"

namespace kelvara {

// Whole-band correlation of a live record, NaN below -80 dB.
double ChannelCorrelation(const MixAnalysis& record);

}  // namespace kelvara

namespace kelvara::ui {

// The three per-band arrays of a live record (first channel, second channel, cross term).
struct BandEnergies {
  const std::array<double, MixAnalysis::kBands>* first = nullptr;
  const std::array<double, MixAnalysis::kBands>* second = nullptr;
  const std::array<double, MixAnalysis::kBands>* cross = nullptr;
};

BandEnergies EnergiesOf(const MixAnalysis& record);
// Width 0..1 (mono..anti-phase) or balance -1..1 (left..right) of one band; NaN when it is not above -80 dB.
float StereoBandValue(bool widthMode, const BandEnergies& energies, int band);
// Correlation of one band's powers, NaN when not above -80 dB.
double BandCorrelation(double left, double right, double cross);

// The clock cut to "mm:ss".
std::string TimelineLabel(double seconds);
// A loudness figure as "%.1f", "--" when not finite or not above -70.
std::string LoudnessFigure(double lufs);
// "%.1f", "--" when not finite.
std::string FiniteFigure(double value);

// The loudness history's 90-s window around the position on a timeline of the given length.
double LoudnessWindowStart(double positionSeconds, double timelineSeconds);
// The series value (one every 100 ms) at a time; minus infinity before its start or past its end.
double SeriesValueAt(const std::vector<float>& series, double seconds);

// Stretches of negative whole-band correlation lasting at least 1 s.
struct NegativeSection {
  double start = 0.0;
  double end = 0.0;
};
void FindNegativeSections(const std::deque<HistoryPoint>& history, std::vector<NegativeSection>& out);
// The last record whose time is at most t, 0 when none is.
size_t LastPointAtOrBefore(const std::deque<HistoryPoint>& history, double t);

// Button steps: the next value after the current one; values off the list start the list again.
double NextSmoothing(double octaves);  // 1/24, 1/12, 1/6, 1/3, 1
double NextDecay(double dbPerSecond);  // 5, 10, 20, 40, 80
double NextPeakHold(double seconds);   // 0, 2, 5, infinity
double NextAveraging(double seconds);  // 0.2, 0.5, 1, 3
double NextHistoryLength(double seconds);  // 30, 60, 120, 300
int NextMeasureBand(int band);             // -1, 0..5
double NextGuideLine(double db);           // 0, 6, 8, 10, 12
int NextMarkedBand(int band);              // -1, 0..5

// The six bands of the listening filter by index; above 5 reads as the last.
const char* LiveBandName(int band);

std::string SmoothingCaption(double octaves);
std::string DecayCaption(double dbPerSecond);
std::string PeakHoldCaption(double seconds);
std::string AveragingCaption(double seconds);
std::string HistoryLengthCaption(double seconds);
std::string MeasureBandCaption(int band);
std::string GuideLineCaption(double db);
// "Peak x · ST y", or "--" without a finite peak or a short-term loudness above -70.
std::string PsrDetailLine(double peakDb, double shortTermLufs);
// The time labels under a live history: "-%.0f s" of (4 - i)/4 of the length, "jetzt" at i = 4.
std::string LiveTimeLabel(int i, double historyLength);

}  // namespace kelvara::ui
