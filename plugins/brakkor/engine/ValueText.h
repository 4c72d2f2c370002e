#pragma once
// Value texts of the drum leveller's setting controls: upper-case units, the Unicode minus sign for negative values,
// printed with the C rules whatever the host's locale, and bounded in length whatever the value.
#include <string>

namespace brakkor {

// The value rounded to `precision` decimals (halves away from zero), "+" before positive values when asked, the
// Unicode minus sign "−" before negative ones, never "-0".
std::string FormatSignedValue(float value, bool plus, int precision);
// The text of setting control i (0 Sensitivity .. 11 Retrigger) for value x in the control's unit.
std::string FormatControlValue(int control, float x);

}  // namespace brakkor
