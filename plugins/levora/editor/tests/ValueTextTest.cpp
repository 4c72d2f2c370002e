/*
 * Pins the text shown for levels, frequencies and times, the reading of typed numbers, and the
 * shortening of UTF-8 names. The tests call plain functions on literal inputs and share no state,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Editor.h"
#include "ValueText.h"

namespace {

using namespace levora;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LevoraValueText, Formats)
{
  // Values that round to zero must lose their minus sign: -0.04 dB gives "+0.0 dB", while -0.06
  // gives "-0.1 dB". 3.25 is an exact tie and has to go away from zero, to 3.3.
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {ui::FormatDb(-0.04), "+0.0 dB"},
      {ui::FormatDb(-0.06), "-0.1 dB"},
      {ui::FormatDb(3.25), "+3.3 dB"},
      {ui::FormatDb(-0.0), "+0.0 dB"},
      {ui::FormatDb(-999.9), "-999.9 dB"},
      {ui::FormatDb(std::nan("")), "--"},
      {ui::FormatDb(-kInf), "--"},
      {ui::FormatDb(1e30), "--"},
      {ui::FormatLufs(-kInf), "--"},
      {ui::FormatLufs(std::nan("")), "--"},
      {ui::FormatLufs(-0.04), "0.0 LUFS"},
      {ui::FormatLufs(-23.46), "-23.5 LUFS"},
      {ui::FormatLufs(1e30), "--"},
      {ui::FormatLufs(-1e30), "--"},
      {ui::FormatLufs(-1000.0), "--"},
      {ui::FormatLufs(-999.94), "-999.9 LUFS"},
      {ui::FormatDbfs(-kInf), "--"},
      {ui::FormatDbfs(std::nan("")), "--"},
      {ui::FormatDbfs(-12.0), "-12.0 dBFS"},
      {ui::FormatDbfs(1e30), "--"},
      {ui::FormatDbfs(-1e300), "--"},
      {ui::FormatDbfs(999.9), "999.9 dBFS"},
      {ui::FormatFrequency(999.6), "1000 Hz"},
      {ui::FormatFrequency(1000.0), "1.00 kHz"},
      {ui::FormatFrequency(12500.0), "12.5 kHz"},
      {ui::FormatMinutesSeconds(59.2), "1:00"},
      {ui::FormatMinutesSeconds(-3.0), "0:00"},
      {ui::FormatFrequencyRange(200, 1500), "200 - 1.5 kHz"},
      {ui::FormatFrequencyRange(40, 800), "40 - 800 Hz"},
      {ui::FormatWithUnit(-0.01, " ms"), "0.0 ms"},
      {ui::FormatRounded("%.1f %%", -0.02), "0.0 %"},
      {ui::BandLabel(-4), "31 Hz"},
      {ui::BandLabel(16), "1.25 kHz"},
      {ui::BandLabel(99), "16 kHz"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(LevoraValueText, TypedNumbers)
{
  // A decimal comma and a trailing unit are accepted. "inf" and "nan" must be refused although the
  // C number parsers read them.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1,5", true, 1.5}, {"-20", true, -20.0}, {" 3.25 dB", true, 3.25}, {"", false, 0},
               {"abc", false, 0},  {"inf", false, 0},    {"nan", false, 0}};
  for (const Case& c : cases) {
    double v = 0.0;
    EXPECT_EQ(ui::ParseTypedNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(LevoraValueText, CutsAtWholeCharacters)
{
  // The name is 11 bytes long. Byte 8 falls inside the first two-byte character, so the cut goes
  // back to 7 bytes, while a limit of 9 just fits it. DropLastUtf8Char returns the new length,
  // here 9.
  const std::string name = "Gesang \xC3\xBC\xC3\xBC";  // two two-byte characters at the end
  EXPECT_EQ(ui::CutUtf8(name, 8), "Gesang ");
  EXPECT_EQ(ui::CutUtf8(name, 9), "Gesang \xC3\xBC");
  EXPECT_EQ(ui::DropLastUtf8Char(name), name.size() - 2);
  EXPECT_EQ(ui::DropLastUtf8Char("\x80\x80"), 0u);  // stray continuation bytes do not run before the start
}

}  // namespace
