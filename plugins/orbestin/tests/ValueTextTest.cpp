// What the knobs show and what the text entry accepts.
#include <gtest/gtest.h>

#include "ParamTable.h"
#include "ValueText.h"

namespace vrenn::ui {
namespace {

// Checks the two directions between a parameter's number and its text with tables of cases.
// FormatValue also takes the output format, because balance changes its letters with it;
// ParseValue returns a success flag with the number. The directions are tested apart, as display
// rounding loses digits.
struct FormatCase {
  int param;
  double value;
  bool outputIsMS;
  const char* text;
};

TEST(OrbestinValueText, FormatValue)
{
  // 1.25 is exact in binary and its tie goes to the even digit, 1.2; 0.05 is stored slightly above
  // its decimal value and becomes 0.1.
  const FormatCase cases[] = {
      {kMidGain, -0.04, false, "+0.0 dB"},  // never a negative zero
      {kMidGain, 1.25, false, "+1.2 dB"},  {kOutput, -6.0, false, "-6.0 dB"},
      {kInputGain, 0.05, false, "+0.1 dB"}, {kMonoBass, 19, false, "OFF"},
      {kMonoBass, 20, false, "20 Hz"},      {kMonoBass, 0, false, "OFF"},
      {kMidPan, 0.4, false, "C"},           {kMidPan, -30, false, "L30"},
      {kSidePan, 0.5, false, "R1"},         {kSidePan, -0.5, false, "L1"},  // halves away from zero
      {kBalance, 20, true, "S20"},          {kBalance, -20, true, "M20"},
      {kBalance, 20, false, "R20"},         {kRotation, 45, false, "+45\xC2\xB0"},
      {kRotation, -0.4, false, "+0\xC2\xB0"}, {kWidth, 150, false, "150 %"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::string(kParamTable[size_t(c.param)].name) + " " + std::to_string(c.value));
    EXPECT_EQ(FormatValue(c.param, c.value, c.outputIsMS), c.text);
  }
}

struct ParseCase {
  int param;
  const char* text;
  bool ok;
  double value;
};

TEST(OrbestinValueText, ParseValue)
{
  // Out-of-range numbers are clamped, so 99 dB becomes 24, but 1e999 overflows a double and is
  // refused. Side letters set the sign: m5 on balance gives -5.
  const ParseCase cases[] = {
      {kMidPan, "l30", true, -30},    {kMidPan, "c", true, 0},        {kSidePan, "R 250", true, 100},
      {kSidePan, "  -20", true, -20}, {kBalance, "S5", true, 5},      {kBalance, "m5", true, -5},
      {kMidPan, "S5", false, 0},      {kMonoBass, "off", true, 0},    {kMonoBass, "OFF", false, 0},
      {kMonoBass, " off", true, 0},   {kMonoBass, "120 Hz", true, 120}, {kMidGain, "1,5", true, 1.5},
      {kMidGain, "+3", true, 3},      {kMidGain, "99", true, 24},     {kMidGain, "abc", false, 0},
      {kMidGain, "", false, 0},       {kMidGain, "inf", false, 0},    {kMidGain, "nan", false, 0},
      {kMidGain, "1e999", false, 0},  {kWidth, "-5", true, 0},        {kRotation, "45deg", true, 45},
      {kMidGain, "+-5", false, 0},    {kMidGain, "-+5", false, 0},
      {-1, "1", false, 0},            {kNumParams, "1", false, 0},
  };
  for (const ParseCase& c : cases) {
    // Prints the index and not the table name, since two rows use indices outside the table.
    SCOPED_TRACE(std::to_string(c.param) + " '" + c.text + "'");
    const auto [ok, value] = ParseValue(c.param, c.text);
    EXPECT_EQ(ok, c.ok);
    // A refused row's 0 is only a filler, so it is not compared.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace vrenn::ui
