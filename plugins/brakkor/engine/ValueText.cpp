/*
 * Formats setting values as short display texts. FormatControlValue picks the unit and sign rule
 * for each control and passes signed dB values to FormatSignedValue, which rounds before it
 * decides on a sign.
 */
#include "ValueText.h"

#include <algorithm>
#include <cmath>

#include "GroupSettings.h"
#include "shared/ui/CNumbers.h"

namespace brakkor {

namespace {
// U+2212 in UTF-8, three bytes long.
constexpr const char* kMinus = "\xE2\x88\x92";
constexpr size_t kMaxSignedText = 23;   // a 24-character buffer
constexpr size_t kMaxControlText = 31;  // a 32-character buffer

std::string Cut(std::string text, size_t limit)
{
  if (text.size() > limit) text.resize(limit);
  return text;
}

// round() kept inside the int range, so any stored value prints as some number.
int RoundToInt(double v)
{
  if (!std::isfinite(v)) return 0;
  return int(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}
}  // namespace

// Rounding comes before printing, so 0.25 at one decimal gives 0.3 rather than the 0.2 that printf
// makes of an exact half. The plus test sees the rounded value too: 0.04 prints as "0.0" without a
// sign.
std::string FormatSignedValue(float value, bool plus, int precision)
{
  precision = std::clamp(precision, 0, 6);
  const float scale = std::pow(10.0f, float(precision));
  float rounded = std::round(value * scale) / scale;  // std::round takes halves away from zero
  // Negative zero compares equal to zero, so this replaces it: -0.04 rounds to -0.0 and prints as
  // "0.0".
  if (rounded == 0.0f) rounded = 0.0f;
  std::string text = Cut(kelvara::ui::FormatC(plus && rounded > 0.0f ? "+%.*f" : "%.*f", precision, double(rounded)),
                         kMaxSignedText);
  if (!text.empty() && text[0] == '-') text = kMinus + text.substr(1);
  return text;
}

std::string FormatControlValue(int control, float x)
{
  using kelvara::ui::FormatC;
  std::string text;
  switch (control) {
    case kSensitivity:
    case kBleedDetection: {
      const SettingRow& row = kSettingRows[size_t(control)];
      // The percentage is the position along the slider, which also works when its right end is
      // the smaller value.
      text = FormatC("%d %%", RoundToInt(100.0 * (double(x) - row.sliderLeft) / (row.sliderRight - row.sliderLeft)));
      break;
    }
    case kTarget: text = FormatSignedValue(x, x > 0.0f, 1); break;
    case kLevelling: {
      const int percent = RoundToInt(100.0 * double(x));
      // The sign is printed apart from the number: -0.25 gives the Unicode minus and "25 %".
      text = percent < 0 ? kMinus + FormatC("%d %%", -percent) : FormatC("%d %%", percent);
      break;
    }
    case kMaxBoost:
    case kOutput: text = FormatSignedValue(x, true, 1); break;
    // The cut is stored as a positive amount and shown as a negative one: 6 prints as 6.0 with a
    // minus sign.
    case kMaxCut: text = x == 0.0f ? "0.0" : FormatSignedValue(-x, true, 1); break;
    case kThresholdRange: text = FormatC("%.1f dB", double(x)); break;
    case kFade: text = FormatC("%.1f ms", double(x)); break;
    case kHold: text = x >= 500.0f ? "OFF" : FormatC("%d ms", RoundToInt(x)); break;
    case kRecovery:
    case kRetrigger: text = FormatC("%d ms", RoundToInt(x)); break;
    default: break;
  }
  return Cut(std::move(text), kMaxControlText);
}

}  // namespace brakkor
