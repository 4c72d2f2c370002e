/*
 * Holds the table of settings rows and converts between a parameter's value and what its row
 * shows. BuildRows fills the table once, mostly through three helpers, and ties each row to a
 * parameter number, a tab and a column. A row is known elsewhere by its position in the table, so
 * inserting or moving one changes the index of the rows after it. FormatSettingValue and
 * ChoiceSegmentOf go from a value to a text or a segment; SettingsSliderValue goes from a pointer
 * position to a value.
 */
#include "SettingsRows.h"

#include <algorithm>
#include <cmath>

#include "shared/ui/CNumbers.h"

namespace {
// Segment i shows texts[i] and stands for values[i], so both lists need the same length and order.
SettingsRow Choice(const char* label, int param, int tab, int column, float width, std::vector<const char*> texts,
                   std::vector<int> values)
{
  return {label, kRowChoice, param, tab, column, width, std::move(texts), std::move(values), 0.0, nullptr};
}
// The format is applied to the value as a double, so it must hold one floating-point conversion.
SettingsRow Stepper(const char* label, int param, int tab, int column, double step, const char* format)
{
  return {label, kRowStepper, param, tab, column, 150, {}, {}, step, format};
}
SettingsRow Switch(const char* label, int param, int tab, int column)
{
  return {label, kRowSwitch, param, tab, column, 52, {}, {}, 0.0, nullptr};
}

std::vector<SettingsRow> BuildRows()
{
  // Each of these three lists serves two rows, so an edit here changes both, and the values in
  // both rows must still match it in length.
  const std::vector<const char*> speeds4 = {"V.SLOW", "SLOW", "MED", "FAST"};
  const std::vector<const char*> thickness = {"MICRO", "THIN", "MED", "THICK"};
  const std::vector<const char*> blur = {"OFF", "MIN", "MED", "HIGH", "MAX"};
  std::vector<SettingsRow> r;
  // The values are not in segment order: L/R comes first but stands for 4, and ChoiceSegmentOf
  // turns 4 back into segment 0.
  r.push_back(Choice("Channels", 2, 0, 0, 340, {"L/R", "M/S", "L", "R", "MID", "SIDE"}, {4, 5, 0, 1, 2, 3}));
  r.push_back(Stepper("Tilt (dB / octave)", 0, 0, 0, 0.5, "%+.1f"));
  r.push_back(Choice("Speed", 3, 0, 0, 220, {"SLOW", "MED", "FAST"}, {0, 1, 2}));
  r.push_back(Choice("FFT size", 4, 0, 0, 260, {"4K", "8K", "16K", "32K"}, {0, 1, 2, 3}));
  // 1/24 stands for 4 but sits second, so that the segments run from the finest smoothing to the
  // coarsest.
  r.push_back(Choice("Smoothing (oct)", 5, 0, 0, 260, {"OFF", "1/24", "1/12", "1/6", "1/3"}, {0, 4, 1, 2, 3}));
  r.push_back(Stepper("Range (dB)", 6, 0, 0, 6, "%.0f"));
  r.push_back(Switch("Peak hold", 7, 0, 1));
  r.push_back(Stepper("Hold time", 8, 0, 1, 0.5, "%.1f s"));
  r.push_back(Switch("Piano keyboard", 9, 0, 1));
  r.push_back(Stepper("Tuning A4 (Hz)", 10, 0, 1, 1, "%.0f"));
  r.push_back(Choice("Glow", 11, 0, 1, 290, {"OFF", "SOFT", "STRONG"}, {0, 1, 2}));
  r.push_back(Choice("Average", 40, 0, 1, 290, {"OFF", "3 S", "10 S", "30 S"}, {0, 1, 2, 3}));
  // Written out in full because no helper makes a slider row.
  r.push_back({"Fill under the curve", kRowSlider, 47, 0, 1, 290, {}, {}, 5, "%.0f %%"});
  r.push_back(Choice("Level colours", 48, 0, 0, 170, {"OFF", "ON"}, {0, 1}));
  // A stepper that shows names instead of numbers: the texts and a wider control are added
  // afterwards. The null format is not used, because FormatSettingValue takes the texts when there
  // are some.
  SettingsRow target = Stepper("Target", 12, 1, 0, 1, nullptr);
  target.controlWidth = 200;
  target.valueTexts = {"STREAM -14", "APPLE -16", "EBU -23", "ATSC -24", "CLUB -8", "CUSTOM"};
  r.push_back(target);
  r.push_back(Stepper("Custom target (LUFS)", 13, 1, 0, 0.5, "%.1f"));
  r.push_back(Stepper("Tolerance (\xC2\xB1 LU)", 14, 1, 0, 0.5, "%.1f"));
  r.push_back(Stepper("True peak limit (dBTP)", 15, 1, 0, 0.5, "%.1f"));
  r.push_back(Choice("Scale", 17, 1, 1, 170, {"LUFS", "LU"}, {0, 1}));
  r.push_back(Choice("History", 16, 1, 1, 270, {"30 S", "1 MIN", "5 MIN", "ALL"}, {0, 1, 2, 3}));
  r.push_back(Stepper("Graph range (LU)", 18, 1, 1, 6, "%.0f"));
  r.push_back(Stepper("0 VU = (dBFS)", 1, 2, 0, 0.5, "%.1f"));
  r.push_back(Choice("Style", 38, 2, 1, 320, {"CLASSIC", "HORIZON"}, {0, 1}));
  r.push_back(Stepper("Peak LED from (dBFS)", 20, 2, 0, 0.5, "%.1f"));
  r.push_back(Choice("Channels", 19, 2, 1, 240, {"L / R", "MONO", "M / S"}, {0, 1, 2}));
  r.push_back(Choice("Meters", 37, 2, 1, 400, {"AUTO", "SIDE BY SIDE", "STACKED"}, {0, 1, 2}));
  r.push_back(Stepper("Range (dB)", 21, 3, 0, 6, "%.0f"));
  r.push_back(Choice("RMS", 22, 3, 0, 200, {"RMS", "AES17"}, {0, 1}));
  r.push_back(Stepper("Peak hold", 23, 3, 0, 0.5, "%.1f s"));
  r.push_back(Choice("Surround format", 35, 3, 0, 290, {"AUTO", "2.0", "5.1", "7.1", "7.1.4"}, {0, 1, 2, 3, 4}));
  r.push_back(Choice("Stereo pair", 36, 3, 0, 290, {"FRONT", "DOWNMIX", "SURR"}, {0, 1, 2}));
  r.push_back(Choice("Goniometer", 24, 3, 1, 200, {"LINES", "DOTS"}, {0, 1}));
  r.push_back(Choice("Goniometer afterglow", 25, 3, 1, 240, {"SHORT", "MED", "LONG"}, {0, 1, 2}));
  r.push_back(Choice("Goniometer zoom", 26, 3, 1, 260, {"AUTO", "1X", "2X", "4X"}, {0, 1, 2, 3}));
  r.push_back(Choice("Goniometer style", 41, 3, 1, 200, {"CLASSIC", "GLOW"}, {0, 1}));
  r.push_back(Choice("Goniometer thickness", 49, 3, 1, 280, thickness, {0, 1, 2, 3}));
  r.push_back(Choice("Goniometer blur", 50, 3, 1, 300, blur, {0, 1, 2, 3, 4}));
  r.push_back(Choice("Goniometer speed", 51, 3, 1, 300, speeds4, {0, 1, 2, 3}));
  r.push_back(Choice("Style", 39, 3, 1, 240, {"CLASSIC", "GLOW"}, {0, 1}));
  r.push_back(Stepper("Range (dB)", 33, 3, 1, 6, "%.0f"));
  r.push_back(Choice("Afterglow", 34, 3, 1, 240, {"SHORT", "MED", "LONG"}, {0, 1, 2}));
  r.push_back(Choice("Thickness", 52, 3, 1, 280, thickness, {0, 1, 2, 3}));
  r.push_back(Choice("Blur", 53, 3, 1, 300, blur, {0, 1, 2, 3, 4}));
  r.push_back(Choice("Speed", 54, 3, 1, 300, speeds4, {0, 1, 2, 3}));
  r.push_back(Choice("Display", 57, 3, 0, 220, {"CURVE", "BARS"}, {0, 1}));
  r.push_back(Choice("Curve resolution (oct)", 58, 3, 0, 240, {"1/3", "1/6", "1/12"}, {0, 1, 2}));
  r.push_back(Choice("Speed", 59, 3, 0, 240, {"SLOW", "MED", "FAST"}, {0, 1, 2}));
  r.push_back(Choice("Lowest value hold", 60, 3, 0, 280, {"OFF", "1 S", "3 S", "10 S"}, {0, 1, 2, 3}));
  r.push_back(Choice("History", 61, 3, 0, 280, {"OFF", "5 S", "10 S", "30 S"}, {0, 1, 2, 3}));
  r.push_back(Stepper("Time (ms)", 27, 4, 0, 2, "%.0f"));
  r.push_back(Switch("Trigger", 28, 4, 0));
  r.push_back(Choice("Channels", 29, 4, 0, 200, {"L / R", "M / S"}, {0, 1}));
  r.push_back(Stepper("Range (dB)", 30, 4, 1, 6, "%.0f"));
  r.push_back(Choice("Time", 31, 4, 1, 260, {"5 S", "10 S", "20 S", "60 S"}, {0, 1, 2, 3}));
  // STEREO stands for 4 although it comes first; the other segments follow as 0 to 3.
  r.push_back(Choice("Channel", 32, 4, 1, 330, {"STEREO", "MID", "SIDE", "L", "R"}, {4, 0, 1, 2, 3}));
  r.push_back(Choice("Direction", 45, 4, 1, 290, {"SIDEWAYS", "WATERFALL"}, {0, 1}));
  r.push_back(Choice("Contrast", 55, 4, 1, 330, {"SOFT", "NORMAL", "HIGH", "MAX"}, {0, 1, 2, 3}));
  return r;
}
}  // namespace

const std::vector<SettingsRow>& SettingsRows()
{
  // Built on the first call and constant from then on, so row references and indices stay valid.
  static const std::vector<SettingsRow> rows = BuildRows();
  return rows;
}

std::string FormatSettingValue(const SettingsRow& row, double value)
{
  // The rounded value is itself the index of the text: 2 in the Target row gives EBU -23.
  if (!row.valueTexts.empty()) {
    const long n = long(row.valueTexts.size());
    // The inner clamp keeps lround within the range of long, and the outer one limits the index,
    // so 9 in a row of six texts gives the last. A value that is not finite gives the first.
    const long i = std::isfinite(value) ? std::clamp(std::lround(std::clamp(value, -1e9, 1e9)), 0L, n - 1) : 0L;
    return row.valueTexts[size_t(i)];
  }
  std::string s = kelvara::ui::FormatC(row.format ? row.format : "%.1f", value);
  // Keeps 31 bytes at most, so one odd value cannot produce a very long text.
  if (s.size() > 31) s.resize(31);
  return s;
}

double SettingsSliderValue(float left, float width, float x)
{
  // The track starts 64 right of the control's edge and is width - 74 long, which leaves 10 free
  // on the right. With left = 100 and width = 290 it starts at 164 and is 216 long, so x = 272
  // gives 108 / 216 = 0.5 and a result of 50. The minimum of 20 keeps the divisor positive in a
  // narrow control, and points beyond the ends give 0 or 100.
  const double t = std::clamp(double(x - (left + 64.0f)) / std::max(double(width) - 74.0, 20.0), 0.0, 1.0);
  return std::round(t * 100.0);
}

int ChoiceSegmentOf(const SettingsRow& row, double value)
{
  // The result -1 means no segment. It also comes back for a value the row does not list, and for
  // rows without values, such as steppers.
  if (!std::isfinite(value)) return -1;
  // Rounding comes before the comparison, so 3.6 matches the segment that stands for 4.
  const long v = std::lround(std::clamp(value, -1e9, 1e9));
  int found = -1;
  for (size_t i = 0; i < row.values.size(); ++i)
    if (row.values[i] == v) found = int(i);
  return found;
}
