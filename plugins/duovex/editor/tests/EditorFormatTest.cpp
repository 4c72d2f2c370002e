// The editor's number, clock and frequency texts and its axis and meter mappings.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "MainView.h"

namespace kelvara::ui {
namespace {

TEST(DuovexEditorFormat, ClocksFrequenciesAndNumbers)
{
  struct Case {
    const char* trace;
    std::string got;
    const char* expected;
  };
  // The texts are made while the table is built, so a failing row is named by its trace. Half a
  // tenth shows the rounding rule: 65.25 s is 652.5 tenths and becomes 653, where printf would
  // round the exact half to the even digit and print 05.2.
  const Case cases[] = {
      {"clock", FormatClock(65.25), "01:05.250"},
      {"negative clock", FormatClock(-3.0), "00:00.000"},
      {"minutes never wrap into hours", FormatClock(3600.0), "60:00.000"},
      {"a second's rounding carries into the minute", FormatClock(59.9996), "01:00.000"},
      {"non-finite clock", FormatClock(std::nan("")), "00:00.000"},
      {"short clock rounds halves away from zero", FormatClockShort(65.25), "1:05.3"},
      {"short clock", FormatClockShort(5.04), "0:05.0"},
      {"short clock of a huge time stays short", FormatClockShort(1e300), "1000000:00.0"},
      {"hertz", FormatFrequency(60.0), "60"},
      {"kilohertz", FormatFrequency(1000.0), "1.0k"},
      {"tens of kilohertz", FormatFrequency(12000.0), "12k"},
      {"signed number", FormatNumber("%+.1f", 1.5), "+1.5"},
      {"bounded number", std::to_string(FormatNumber("%0100.1f", 1.0).size()), "63"},
      {"a percent sign beside the number", FormatNumber("%.0f %%", 50.0), "50 %"},
      // A double handed to an integer conversion printed whatever the register held.
      {"an integer conversion prints nothing", FormatNumber("%02d", 3.0), ""},
      {"two conversions print nothing", FormatNumber("%.1f / %.1f", 3.0), ""},
      {"a width taken from the arguments prints nothing", FormatNumber("%*.1f", 3.0), ""},
      {"first row", FormatRowNumber(0), "01"},
      {"hundredth row", FormatRowNumber(99), "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(DuovexEditorFormat, DecimalPointWhateverTheLocale)
{
  // The locale belongs to the whole process, and German writes a decimal comma. The checks below
  // are EXPECTs so that a failure still reaches the line that puts "C" back for the tests that
  // follow.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
    GTEST_SKIP() << "no German locale";
  EXPECT_EQ(FormatClock(65.25), "01:05.250");
  EXPECT_EQ(FormatFrequency(2500.0), "2.5k");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(DuovexEditorFormat, FrequencyAxisSpansThreeDecades)
{
  // The rectangle is 300 units wide for 20 Hz to 20 kHz, so a decade takes 100 units. 1 kHz lies
  // log10(50) = 1.699 decades up, at x 269.9. Frequencies outside the axis land on its nearer
  // edge, and NaN on the left one.
  const iplug::igraphics::IRECT r(100.f, 0.f, 400.f, 10.f);
  EXPECT_FLOAT_EQ(MainView::FrequencyToX(r, 10.0), 100.f);
  EXPECT_NEAR(MainView::FrequencyToX(r, 1000.0), 100.f + 300.f * float(std::log10(50.0) / 3.0), 1e-3f);
  EXPECT_FLOAT_EQ(MainView::FrequencyToX(r, 40000.0), 400.f);
  EXPECT_FLOAT_EQ(MainView::FrequencyToX(r, std::nan("")), 100.f);
  EXPECT_DOUBLE_EQ(MainView::XToFrequency(r, 0.f), 20.0);
  EXPECT_NEAR(MainView::XToFrequency(r, 400.f), 20000.0, 1e-6);
  EXPECT_NEAR(MainView::XToFrequency(r, MainView::FrequencyToX(r, 440.0)), 440.0, 0.01);
}

TEST(DuovexEditorFormat, MeterScaleIsCutIntoSixEqualParts)
{
  // The scale is 256 units high, so a part is 42.67 units, but the parts do not hold equal
  // decibels: the first spans 6 dB, while -30 dB lies 4.5 parts down at 264 + 192 = 456. Half
  // amplitude, -6.02 dB, falls just past the first part.
  EXPECT_FLOAT_EQ(MainView::MeterY(0.0), 264.f);
  EXPECT_FLOAT_EQ(MainView::MeterY(3.0), 264.f);
  EXPECT_FLOAT_EQ(MainView::MeterY(-30.0), 456.f);
  EXPECT_NEAR(MainView::MeterY(20.0 * std::log10(0.5)), 306.8f, 0.1f);
  EXPECT_FLOAT_EQ(MainView::MeterY(-60.0), 520.f);
  EXPECT_FLOAT_EQ(MainView::MeterY(-100.0), 520.f);
  EXPECT_FLOAT_EQ(MainView::MeterY(std::nan("")), 520.f);
}

TEST(DuovexEditorFormat, ScaledColoursAndThemeIndex)
{
  // Above 1 a channel moves towards 255 by the excess: 100 + 155 * 0.12 = 118.6, cut to 118, and 0
  // becomes 30. Below 1 it is multiplied, 100 * 0.82 = 82.
  const auto c = ScaleColour(Colour(100, 200, 0), 1.12);
  EXPECT_EQ(c, Colour(118, 206, 30));
  EXPECT_EQ(ScaleColour(Colour(100, 200, 10), 0.82), Colour(82, 164, 8));
  EXPECT_EQ(ScaleColour(Colour(250, 250, 250), 3.0), Colour(255, 255, 255));
  // Indices outside 0 to 5 are held to the nearer end. The index is shared by the whole process,
  // which is why the test puts 0 back at the end.
  for (const auto& [set, read] : {std::pair{7, 5}, {-3, 0}, {4, 4}}) {
    SetCurrentThemeIndex(set);
    EXPECT_EQ(CurrentThemeIndex(), read) << set;
  }
  SetCurrentThemeIndex(0);
}

}  // namespace
}  // namespace kelvara::ui
