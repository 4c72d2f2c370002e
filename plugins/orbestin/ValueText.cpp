/*
 * Turns parameter values into display text and typed text back into values. Both directions use
 * to_chars and from_chars, which ignore the locale, and share the letters that stand for the sign
 * of a pan or balance.
 */
#include "ValueText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "ParamTable.h"

namespace vrenn::ui {

namespace {

bool IsPanOrBalance(int param) { return param == kMidPan || param == kSidePan || param == kBalance; }

}  // namespace

std::string FormatFixed(double value, int decimals, bool withSign)
{
  char buf[400];  // the widest finite double in fixed form
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "?";
  std::string text(buf, end);
  if (withSign && text[0] != '-') text.insert(text.begin(), '+');
  return text;
}

std::string FormatValue(int param, double value, bool outputIsMS)
{
  switch (param) {
    case kMidGain:
    case kSideGain:
    case kOutput:
    case kInputGain:
      // Values that would round to zero become 0.0 first, so -0.03 reads "+0.0 dB" and not "-0.0
      // dB".
      return FormatFixed(std::fabs(value) < 0.05 ? 0.0 : value, 1, true) + " dB";
    case kMonoBass:
      return value < 20.0 ? "OFF" : FormatFixed(value, 0, false) + " Hz";
    case kMidPan:
    case kSidePan:
    case kBalance: {
      // Rounding comes before the letter is chosen: -0.4 reads "C", -0.5 reads "L1".
      const long n = std::lround(value);  // halves away from zero
      if (n == 0) return "C";
      const bool ms = param == kBalance && outputIsMS;
      const char letter = n < 0 ? (ms ? 'M' : 'L') : (ms ? 'S' : 'R');
      return letter + std::to_string(std::labs(n));
    }
    case kRotation:
      return FormatFixed(std::fabs(value) < 0.5 ? 0.0 : value, 0, true) + "\xC2\xB0";
    default:
      return FormatFixed(value, 0, false) + " %";
  }
}

// A leading letter sets the sign, the number follows, and the product is clamped: for a pan, "L30"
// gives -30 and "L150" gives -100. The index check must stay first because it guards the table
// lookup at the end.
std::pair<bool, double> ParseValue(int param, const std::string& typed)
{
  if (param < 0 || param >= kNumParams) return {false, 0.0};
  std::string text = typed;
  // from_chars knows only the point, so "1,5" has to become "1.5" before it is read.
  std::replace(text.begin(), text.end(), ',', '.');
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;

  double sign = 1.0;
  if (IsPanOrBalance(param) && pos < text.size()) {
    const char c = char(std::toupper(static_cast<unsigned char>(text[pos])));
    if (c == 'C') return {true, 0.0};
    if (c == 'L' || (param == kBalance && c == 'M')) {
      sign = -1.0;
      ++pos;
    } else if (c == 'R' || (param == kBalance && c == 'S')) {
      ++pos;
    }
  }
  if (param == kMonoBass && text.compare(pos, 3, "off") == 0) return {true, 0.0};

  // A number as strtod reads it in the C locale: white space, an optional sign, digits; the rest is ignored.
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
    if (first != last && (*first == '+' || *first == '-')) return {false, 0.0};  // from_chars would take a second sign
  }
  double number = 0.0;
  const auto [end, ec] = std::from_chars(first, last, number);
  // from_chars also accepts "inf" and "nan"; they are refused here because clamp would turn
  // infinity into a limit and let NaN through.
  if (ec != std::errc() || end == first || !std::isfinite(number)) return {false, 0.0};
  if (negative) number = -number;

  const ParamSpec& spec = kParamTable[size_t(param)];
  return {true, std::clamp(number * sign, spec.minimum, spec.maximum)};
}

}  // namespace vrenn::ui
