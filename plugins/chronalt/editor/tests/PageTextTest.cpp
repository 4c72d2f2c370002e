// Number texts and typed-number readers of the editor's pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PageText.h"
#include "Translations.h"

namespace chronalt {
namespace {

// Checks how numbers become clock, money and hour texts, and how typed text becomes numbers again.
// Values that cannot be shown are pulled into range, while text that cannot be read gives -1,
// which is free as a mark because negative input is refused too. Only the word for a switched-off
// budget is checked in both languages.
TEST(ChronaltPageText, ClockAndMoney)
{
  struct Case {
    double seconds;
    const char* text;
  };
  const Case clocks[] = {{-5, "00:00:00"},
                         {59.9, "00:00:59"},
                         {3661, "01:01:01"},
                         {360000, "100:00:00"},
                         {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
                         {-std::numeric_limits<double>::infinity(), "00:00:00"}};
  for (const Case& c : clocks) EXPECT_EQ(FormatClock(c.seconds), c.text) << c.seconds;
  // Huge or infinite values stay within whole numbers instead of overflowing.
  EXPECT_EQ(FormatClock(std::numeric_limits<double>::infinity()), FormatClock(1e300));

  struct Money {
    double amount;
    int currency;
    bool spaced;
    const char* text;
  };
  // A currency number outside 0 to 3 goes to the nearer end: 9 becomes CHF, -2 the euro. The
  // spaced flag matters only where the unit follows the amount.
  const Money money[] = {
      {1234.5, 3, true, "1234.50 CHF"}, {1234.5, 3, false, "1234.50CHF"}, {1234.5, 1, true, "$1234.50"},
      {12, 2, true, "\u00A312.00"},     {12, 0, true, "12.00 \u20AC"},   {12, 0, false, "12.00\u20AC"},
      {-3, 0, true, "0.00 \u20AC"},     {5, 9, true, "5.00 CHF"},       {5, -2, true, "5.00 \u20AC"},
  };
  for (const Money& m : money) EXPECT_EQ(FormatMoney(m.amount, m.currency, m.spaced), m.text) << m.text;

  EXPECT_EQ(FormatMoneyWhole(49.6, 0), "50 \u20AC");
  EXPECT_EQ(FormatMoneyWhole(50, 1), "$50");
  EXPECT_EQ(FormatMoneyWhole(50, 2), "\u00A350");
  EXPECT_EQ(FormatMoneyWhole(50, 3), "50 CHF");
}

TEST(ChronaltPageText, HoursAndEditTexts)
{
  SaveLanguageSetting(kLanguageEnglish, "");
  EXPECT_EQ(FormatHoursAsClock(12.5), "12:30");
  // 5.0 / 60.0 is not exact in binary, so the minutes must be rounded; cutting them could show
  // 0:04.
  EXPECT_EQ(FormatHoursAsClock(5.0 / 60.0), "0:05");
  EXPECT_EQ(FormatHoursAsClock(-1), "0:00");
  EXPECT_EQ(FormatBudgetTime(0), "OFF");
  EXPECT_EQ(FormatBudgetTime(1.5), "1:30 h");
  EXPECT_EQ(FormatEditNumber(12), "12");
  EXPECT_EQ(FormatEditNumber(12.5), "12.50");
  // 5380 s are 89.67 minutes, rounded to 90.
  EXPECT_EQ(FormatHoursMinutes(89 * 60 + 40), "1:30");
  SaveLanguageSetting(kLanguageGerman, "");
  EXPECT_EQ(FormatBudgetTime(0), "AUS");
  // These tests have no fixture to restore the language, so this line does it for those that
  // follow.
  SaveLanguageSetting(kLanguageEnglish, "");
}

TEST(ChronaltPageText, TypedNumbers)
{
  struct Case {
    const char* text;
    double value;
  };
  // A single separator before exactly three digits groups thousands, so 1.500 is 1500 while 1.5
  // stays 1.5. With both kinds present the last one is the decimal mark.
  const Case numbers[] = {
      {"1,5", 1.5},   {"12,5", 12.5},    {"1.500", 1500},   {"1,500", 1500}, {"1.234,56", 1234.56},
      {"-5", -1},     {"5-", -1},        {"", -1},          {".", -1},       {"abc", -1},
      {"50 \u20AC", 50}, {"$ 1'200", 1200}, {".5", 0.5},    {"1.5", 1.5},    {"0", 0},
  };
  for (const Case& c : numbers) EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value) << c.text;

  // A bare number means hours, and a trailing m means minutes: 90 / 60 = 1.5. After a colon
  // minutes must be present and below 60, but the hours may be missing, so :45 is 0.75.
  const Case hours[] = {
      {"1:30", 1.5}, {"1h30", 1.5}, {"90m", 1.5}, {"90 min", 1.5}, {"1.5", 1.5}, {"2h", 2},   {":45", 0.75},
      {"2:", -1},    {"1:75", -1},  {"1:60", -1}, {"", -1},        {"  ", -1},   {"0", 0},    {"1 H 30", 1.5},
      {"-1:30", -1}, {"x m", -1},
  };
  for (const Case& c : hours) EXPECT_DOUBLE_EQ(ParseHours(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace chronalt
