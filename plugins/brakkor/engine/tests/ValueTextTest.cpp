/*
 * Pins the text shown for control values: units, signs, decimals, the word for a switched-off
 * hold, and an empty text for control 12.
 */
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

#include "GroupSettings.h"

namespace brakkor {
namespace {

TEST(ValueText, ControlTexts)
{
  struct Case {
    int control;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {kHold, 500, "OFF"},
      {kHold, 120.4f, "120 ms"},
      {kMaxCut, 12, "\xE2\x88\x92" "12.0"},
      {kMaxCut, 0, "0.0"},
      {kTarget, -12, "\xE2\x88\x92" "12.0"},
      {kTarget, 0, "0.0"},
      {kMaxBoost, 6, "+6.0"},
      {kOutput, -0.04f, "0.0"},  // never a negative zero
      {kSensitivity, 6, "60 %"},
      {kBleedDetection, 9, "65 %"},
      {kLevelling, -0.2f, "\xE2\x88\x92" "20 %"},
      {kLevelling, 0.5f, "50 %"},
      {kThresholdRange, 18, "18.0 dB"},
      {kFade, 1, "1.0 ms"},
      {kRetrigger, 30, "30 ms"},
      {12, 3, ""},
  };
  // The expected minus is U+2212, three bytes in UTF-8, not the ASCII hyphen.
  for (const Case& c : cases) EXPECT_EQ(FormatControlValue(c.control, c.value), c.text) << c.control << " " << c.value;
}

TEST(ValueText, StoredNonsenseStaysShortAndDefined)
{
  for (const float v : {1e30f, -1e30f, INFINITY, NAN}) {
    // size() counts bytes, so a minus sign uses three of the 31 allowed.
    for (int control = 0; control < kNumSettingControls; ++control) EXPECT_LE(FormatControlValue(control, v).size(), 31u);
    EXPECT_LE(FormatSignedValue(v, true, 1).size(), 25u);
  }
  // 2.25 is exact in binary and so a true tie; rounding halves to even would give 2.2.
  EXPECT_EQ(FormatSignedValue(2.25f, true, 1), "+2.3");  // halves away from zero
  EXPECT_EQ(FormatSignedValue(-2.25f, false, 1), "\xE2\x88\x92" "2.3");
}

}  // namespace
}  // namespace brakkor
