// The figures and texts of the analysis views: stereo values, correlations, the loudness window and table cells,
// negative sections, button steps and captions.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>

#include "AnalysisFigures.h"
#include "MainView.h"

namespace {

using namespace kelvara;
using namespace kelvara::ui;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Fills band 7 alone with the left, right and cross energies. The result points into the caller's
// arrays, so they must outlive it, and the next call with the same arrays changes what an earlier
// result shows.
BandEnergies OneBand(std::array<double, MixAnalysis::kBands> (&e)[3], double l, double r, double x)
{
  e[0].fill(0.0), e[1].fill(0.0), e[2].fill(0.0);
  e[0][7] = l, e[1][7] = r, e[2][7] = x;
  return {&e[0], &e[1], &e[2]};
}

TEST(AnalysisFiguresTest, StereoValuesOfABand)
{
  struct Case {
    const char* name;
    double l, r, x;
    float width, balance;
  };
  // The expected widths fit (l + r - 2x) / (2(l + r)): mono gives 0 / 4, anti-phase 4 / 4, and a
  // single channel 1 / 2. The balances fit (r - l) / (r + l), so right is positive.
  const Case cases[] = {
      {"mono", 1.0, 1.0, 1.0, 0.0f, 0.0f},
      {"anti-phase", 1.0, 1.0, -1.0, 1.0f, 0.0f},
      {"uncorrelated", 1.0, 1.0, 0.0, 0.5f, 0.0f},
      {"right only", 0.0, 1.0, 0.0, 0.5f, 1.0f},
      {"left only", 1.0, 0.0, 0.0, 0.5f, -1.0f},
  };
  std::array<double, MixAnalysis::kBands> e[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BandEnergies band = OneBand(e, c.l, c.r, c.x);
    EXPECT_FLOAT_EQ(StereoBandValue(true, band, 7), c.width);
    EXPECT_FLOAT_EQ(StereoBandValue(false, band, 7), c.balance);
  }
  // -80 dB and below, and bands off the record, have no value.
  EXPECT_TRUE(std::isnan(StereoBandValue(true, OneBand(e, 1e-8, 1e-8, 1e-8), 7)));
  // Pins the limit from above: 1.1e-8 is about -79.6 dB and has a value, while 1e-8, exactly -80
  // dB, has none.
  EXPECT_FALSE(std::isnan(StereoBandValue(true, OneBand(e, 1.1e-8, 1.1e-8, 0.0), 7)));
  EXPECT_TRUE(std::isnan(StereoBandValue(false, OneBand(e, 1.0, 1.0, 0.0), 240)));
  EXPECT_TRUE(std::isnan(StereoBandValue(false, OneBand(e, 1.0, 1.0, 0.0), -1)));
  EXPECT_TRUE(std::isnan(StereoBandValue(false, BandEnergies{}, 7)));

  EXPECT_DOUBLE_EQ(BandCorrelation(1.0, 1.0, 1.0), 1.0);
  // -2 over the root of 1 * 1 would be -2; the result has to stop at -1.
  EXPECT_DOUBLE_EQ(BandCorrelation(1.0, 1.0, -2.0), -1.0);
  EXPECT_TRUE(std::isnan(BandCorrelation(1e-9, 1e-9, 1e-9)));
}

// Runs real samples through MixAnalysis, so the energies that the stereo figures read come from
// its own bands instead of hand-filled arrays.
TEST(AnalysisFiguresTest, LiveRecordFeedsCorrelationAndBandValues)
{
  struct Case {
    const char* name;
    float left, right;
    double correlation;
    float width, balance;
  };
  const Case cases[] = {
      {"mono", 1.0f, 1.0f, 1.0, 0.0f, 0.0f},
      {"polarity inverted", 1.0f, -1.0f, -1.0, 1.0f, 0.0f},
      {"right only", 0.0f, 1.0f, 0.0, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixAnalysis m;
    std::vector<float> l(24000), r(24000);
    for (size_t i = 0; i < l.size(); ++i) {
      // At 48 samples per period the 24000 samples hold 500 whole periods of the 1 kHz tone, half
      // a second at 48 kHz.
      const float s = float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0));
      l[i] = c.left * s, r[i] = c.right * s;
    }
    m.Process(l.data(), r.data(), nullptr, l.size(), {});
    ASSERT_TRUE(m.Analysed());
    EXPECT_NEAR(ChannelCorrelation(m), c.correlation, 1e-6);
    // Finds the first band centred at or above the tone. The search has no bound of its own and
    // relies on such a band being there.
    size_t k = 0;
    while (m.BandCentres()[k] < 1000.0) ++k;
    EXPECT_NEAR(StereoBandValue(true, EnergiesOf(m), int(k)), c.width, 1e-3);
    EXPECT_NEAR(StereoBandValue(false, EnergiesOf(m), int(k)), c.balance, 1e-3);
  }
  // Silence is processed like the tones, so the missing values come from the level and not from an
  // empty record. A single silent channel, by contrast, gives a correlation of 0 above.
  MixAnalysis silent;
  const std::vector<float> zero(24000, 0.0f);
  silent.Process(zero.data(), zero.data(), nullptr, zero.size(), {});
  EXPECT_TRUE(std::isnan(ChannelCorrelation(silent)));
  EXPECT_TRUE(std::isnan(StereoBandValue(true, EnergiesOf(silent), 120)));
}

TEST(AnalysisFiguresTest, TimeTexts)
{
  // The decimal comma of a host's locale must not reach the texts.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // The timeline's "mm:ss" and the start of a negative section on its chip.
  struct Case {
    double seconds;
    const char *timeline, *section;
  };
  // The timeline cuts to whole seconds while the section rounds to tenths, so 59.96 reads 00:59 in
  // one and carries to 1:00.0 in the other. Negative and NaN times read as zero, and minutes run
  // past 59 instead of turning into hours.
  const Case cases[] = {
      {0.0, "00:00", "0:00.0"},   {1.0, "00:01", "0:01.0"},   {65.25, "01:05", "1:05.3"},
      {0.3, "00:00", "0:00.3"},   {59.96, "00:59", "1:00.0"}, {-3.0, "00:00", "0:00.0"},
      {NAN, "00:00", "0:00.0"},   {754.04, "12:34", "12:34.0"}, {3600.0, "60:00", "60:00.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TimelineLabel(c.seconds), c.timeline);
    EXPECT_EQ(FormatClockShort(c.seconds), c.section);
  }
  // The marks run from 0, the oldest, to 4, now: mark 3 of 30 s is a quarter of the span back, 7.5
  // s.
  EXPECT_EQ(LiveTimeLabel(0, 60.0), "-60 s");
  EXPECT_EQ(LiveTimeLabel(3, 30.0), "-8 s");  // 7.5 printed as "%.0f"
  EXPECT_EQ(LiveTimeLabel(4, 60.0), "jetzt");
  // -0.25 is exact in binary, and printf-style rounding takes the tie to the even digit, -0.2. The
  // section text above rounds its tie at 65.25 up to 65.3.
  EXPECT_EQ(FiniteFigure(-0.25), "-0.2");
  // setlocale returns null if the German locale is not installed; nothing was changed then, and
  // the texts were checked under the locale already in force.
  if (previous) std::setlocale(LC_NUMERIC, "C");
}

TEST(AnalysisFiguresTest, LoudnessWindowAndCells)
{
  // The window is 90 s long and centred on the position, then kept inside the file: 150 gives 150
  // - 45 = 105, 280 is held at 300 - 90 = 210, and 20 would start below 0.
  EXPECT_EQ(LoudnessWindowStart(20.0, 300.0), 0.0);
  EXPECT_EQ(LoudnessWindowStart(280.0, 300.0), 210.0);
  EXPECT_EQ(LoudnessWindowStart(150.0, 300.0), 105.0);
  EXPECT_EQ(LoudnessWindowStart(50.0, 60.0), 0.0);  // shorter than the window: it starts at 0
  EXPECT_EQ(LoudnessWindowStart(NAN, 300.0), 0.0);

  const std::vector<float> series{-20.0f, -19.0f, -18.0f, -200.0f};
  // Ten values per second: 0.25 s gives 2.5, cut to index 2. 0.4 s gives index 4, one past the
  // end, and has no value.
  EXPECT_EQ(SeriesValueAt(series, 0.25), -18.0);
  EXPECT_EQ(SeriesValueAt(series, 0.0), -20.0);
  EXPECT_EQ(SeriesValueAt(series, 0.4), -kInf);
  EXPECT_EQ(SeriesValueAt(series, -0.05), -20.0);  // truncated towards zero, as the index rule says
  EXPECT_EQ(SeriesValueAt(series, -0.1), -kInf);
  EXPECT_EQ(SeriesValueAt({}, 0.0), -kInf);

  struct Case {
    double value;
    const char* loudness;
  };
  // -70 is the cut-off and itself prints as dashes, while -69.9 is shown. FiniteFigure below has
  // no such floor and is tested with dashes for infinity.
  for (const Case& c : {Case{-200.0 + 5.0, "--"}, Case{-70.0, "--"}, Case{-69.9, "-69.9"}, Case{-14.04, "-14.0"},
                        Case{kInf, "--"}, Case{-kInf, "--"}, Case{NAN, "--"}, Case{0.0, "0.0"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(LoudnessFigure(c.value), c.loudness);
  }
  EXPECT_EQ(FiniteFigure(0.0), "0.0");  // a loudness range of 0 is a figure
  EXPECT_EQ(FiniteFigure(-kInf), "--");
}

// Record i lies at 10 + 0.1 * i seconds; the expected section times below are worked out from
// that.
std::deque<HistoryPoint> History(const std::vector<float>& correlations)
{
  std::deque<HistoryPoint> h;
  for (size_t i = 0; i < correlations.size(); ++i) {
    HistoryPoint p;
    p.time = 10.0 + 0.1 * double(i);
    p.correlation = correlations[i];
    h.push_back(p);
  }
  return h;
}

TEST(AnalysisFiguresTest, NegativeSectionsLastAtLeastOneSecond)
{
  std::vector<float> c(60, 0.5f);
  struct Case {
    const char* name;
    size_t first, count;  // negative records
    std::vector<NegativeSection> expected;
  };
  // A section lasts from its first to its last negative record, so 10 records span only 0.9 s and
  // it takes 11 to reach 1 s. Sections touching either end of the history count as well.
  const Case cases[] = {
      {"0.9 s", 10, 10, {}},
      {"exactly 1 s", 10, 11, {{11.0, 12.0}}},
      {"running at the newest record", 45, 15, {{14.5, 15.9}}},
      {"from the oldest record", 0, 20, {{10.0, 11.9}}},
  };
  std::vector<NegativeSection> found;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<float> v = c;
    for (size_t i = k.first; i < k.first + k.count; ++i) v[i] = -0.3f;
    // The same vector serves every call, so the function must replace its contents; appended
    // results would fail the size check.
    FindNegativeSections(History(v), found);
    ASSERT_EQ(found.size(), k.expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].start, k.expected[i].start, 1e-9);
      EXPECT_NEAR(found[i].end, k.expected[i].end, 1e-9);
    }
  }
  // A record without a value (quiet) ends a section like a positive one.
  std::vector<float> v = c;
  for (size_t i = 0; i < 30; ++i) v[i] = -0.5f;
  // Splits records 0 to 29 into 0 to 11 and 13 to 29, that is 10.0 to 11.1 and 11.3 to 12.9, both
  // long enough to be kept.
  v[12] = NAN;
  FindNegativeSections(History(v), found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(found[0].end, 11.1, 1e-9);
  EXPECT_NEAR(found[1].start, 11.3, 1e-9);
  FindNegativeSections({}, found);
  EXPECT_TRUE(found.empty());

  const std::deque<HistoryPoint> h = History(std::vector<float>(5, 0.0f));
  // The records lie at 10.0 to 10.4. Times before the first one give index 0 instead of an error,
  // and times after the last give the last.
  EXPECT_EQ(LastPointAtOrBefore(h, 10.25), 2u);
  EXPECT_EQ(LastPointAtOrBefore(h, 10.2), 2u);
  EXPECT_EQ(LastPointAtOrBefore(h, 3.0), 0u);
  EXPECT_EQ(LastPointAtOrBefore(h, 99.0), 4u);
}

TEST(AnalysisFiguresTest, ButtonsStepThroughTheirListsAndWrap)
{
  struct Case {
    const char* name;
    double (*next)(double);
    double from, to;
  };
  // A value that is not on the list goes to the first entry, as the last entry does on wrapping.
  // NaN equals nothing and so takes the same way. The comparison is exact, so list entries have to
  // equal literals such as 1.0 / 3.0 to the bit.
  const Case cases[] = {
      {"smoothing 1/6", NextSmoothing, 1.0 / 6.0, 1.0 / 3.0},
      {"smoothing wraps", NextSmoothing, 1.0, 1.0 / 24.0},
      {"smoothing off the list", NextSmoothing, 0.2, 1.0 / 24.0},
      {"decay", NextDecay, 20.0, 40.0},
      {"decay wraps", NextDecay, 80.0, 5.0},
      {"decay off the list", NextDecay, 7.0, 5.0},
      {"hold", NextPeakHold, 5.0, kInf},
      {"hold wraps", NextPeakHold, kInf, 0.0},
      {"hold off the list", NextPeakHold, 3.0, 0.0},
      {"averaging", NextAveraging, 0.5, 1.0},
      {"averaging wraps", NextAveraging, 3.0, 0.2},
      {"averaging NaN", NextAveraging, NAN, 0.2},
      {"history default", NextHistoryLength, 60.0, 120.0},
      {"history wraps", NextHistoryLength, 300.0, 30.0},
      {"history 45", NextHistoryLength, 45.0, 30.0},
      {"guide line", NextGuideLine, 0.0, 6.0},
      {"guide line wraps", NextGuideLine, 12.0, 0.0},
      {"guide line off the list", NextGuideLine, 7.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.next(c.from), c.to);
  }
  int band = -1;
  std::string captions;
  // Starting from -1, the full range, seven steps visit bands 0 to 5 and return to -1, which is
  // why Full comes last.
  for (int i = 0; i < 7; ++i) {
    band = NextMeasureBand(band);
    captions += MeasureBandCaption(band) + "|";
  }
  EXPECT_EQ(captions, "Messbereich: Sub|Messbereich: Bass|Messbereich: Low Mid|Messbereich: Mid|"
                      "Messbereich: High Mid|Messbereich: High|Messbereich: Full|");
  EXPECT_EQ(NextMeasureBand(9), -1);
  EXPECT_EQ(NextMarkedBand(5), -1);
  EXPECT_EQ(NextMarkedBand(-7), -1);
  // Here an index past the end gives the last band's name, while the stepping functions above fall
  // back to -1.
  EXPECT_STREQ(LiveBandName(9), "High");
}

TEST(AnalysisFiguresTest, Captions)
{
  struct Case {
    std::string text, expected;
  };
  // 0.2 is captioned 1/3 although 1/6 is nearer, so an unlisted smoothing gets a fixed caption and
  // not the closest one. In the PSR line one unusable figure, such as a short-term value of -75,
  // turns the whole text into dashes.
  const Case cases[] = {
      {SmoothingCaption(1.0 / 24.0), "Glättung 1/24 Okt"},
      {SmoothingCaption(0.2), "Glättung 1/3 Okt"},
      {SmoothingCaption(1.0 / 6.0), "Glättung 1/6 Okt"},
      {SmoothingCaption(1.0), "Glättung 1 Okt"},
      {DecayCaption(20.0), "Abklingen 20 dB/s"},
      {PeakHoldCaption(0.0), "Hold aus"},
      {PeakHoldCaption(kInf), "Hold ∞"},
      {PeakHoldCaption(5.0), "Hold 5 s"},
      {AveragingCaption(0.5), "Mittelung 0.5 s"},
      {AveragingCaption(0.2), "Mittelung 0.2 s"},
      {AveragingCaption(1.0), "Mittelung 1 s"},
      {AveragingCaption(3.0), "Mittelung 3 s"},
      {HistoryLengthCaption(60.0), "Verlauf 60 s"},
      {GuideLineCaption(0.0), "Linie aus"},
      {GuideLineCaption(8.0), "Linie 8 dB"},
      {PsrDetailLine(-1.25, -14.0), "Peak -1.2 · ST -14.0"},
      {PsrDetailLine(-1.0, -75.0), "--"},
      {PsrDetailLine(-200.0, -200.0), "--"},
      {PsrDetailLine(-kInf, -10.0), "--"},
      {FormatFrequency(50.0), "50"},
      {FormatFrequency(1000.0), "1.0k"},
      {FormatFrequency(5000.0), "5.0k"},
      {FormatFrequency(10000.0), "10k"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
