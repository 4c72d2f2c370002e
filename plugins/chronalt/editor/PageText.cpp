/*
 * Formats clocks, money and hours, reads typed numbers back, and draws fitted text, buttons and
 * dividers. The clock formatters first bring their value into a range that a whole number can
 * hold, then split it into parts. The readers return -1 for input they refuse, so callers must
 * test for a negative result. The fitting functions measure with the context's current face and
 * size, which therefore have to be set before any width is taken.
 */
#include "PageText.h"

#include <algorithm>
#include <cmath>

#include "EditorColours.h"
#include "Translations.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace chronalt {
namespace {

using kelvara::ui::FormatC;

// Non-finite or huge values would overflow the whole-number conversions.
long long WholeNonNegative(double value)
{
  // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
  if (!(value > 0.0)) return 0;
  return value >= 9.0e15 ? 9000000000000000LL : static_cast<long long>(value);
}

// Rounds where WholeNonNegative cuts off: 89.5 becomes 90 here and 89 there.
long long RoundedNonNegative(double value)
{
  if (!(value > 0.0)) return 0;
  return value >= 9.0e15 ? 9000000000000000LL : std::llround(value);
}

const char* CurrencySign(int currency)
{
  static const char* const signs[] = {"\u20AC", "$", "\u00A3", "CHF"};
  return signs[std::clamp(currency, 0, 3)];
}

float Advance(NVGcontext* vg, const std::string& text)
{
  return text.empty() ? 0.f : nvgTextBounds(vg, 0.f, 0.f, text.c_str(), nullptr, nullptr);
}

}  // namespace

std::string FormatClock(double seconds)
{
  const long long s = WholeNonNegative(seconds);
  // 3725.9 seconds become 3725 and read 01:02:05.
  return FormatC("%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

std::string FormatMoney(double amount, int currency, bool spaced)
{
  // NaN and negatives become 0, and the cap keeps infinity out of the text.
  const double value = amount > 0.0 ? std::min(amount, 1e15) : 0.0;
  const std::string number = FormatC("%.2f", value);
  currency = std::clamp(currency, 0, 3);
  if (currency == 1 || currency == 2) return CurrencySign(currency) + number;
  return number + (spaced ? " " : "") + CurrencySign(currency);
}

std::string FormatMoneyWhole(double value, int currency)
{
  // Unlike FormatMoney this keeps negative amounts; only non-finite ones become 0.
  const std::string number = FormatC("%.0f", std::isfinite(value) ? std::clamp(value, -1e15, 1e15) : 0.0);
  currency = std::clamp(currency, 0, 3);
  if (currency == 1 || currency == 2) return CurrencySign(currency) + number;
  return number + " " + CurrencySign(currency);
}

std::string FormatHoursAsClock(double hours)
{
  // Hours too large to multiply go straight to the cap. 1.5 hours are 90 minutes and read 1:30.
  const long long m = RoundedNonNegative(hours > 0.0 && hours < 1e14 ? hours * 60.0 : hours > 0.0 ? 9.0e15 : 0.0);
  return FormatC("%lld:%02lld", m / 60, m % 60);
}

std::string FormatBudgetTime(double hours)
{
  if (!(hours > 0.0)) return Tr("OFF");
  return FormatHoursAsClock(hours) + " h";
}

std::string FormatEditNumber(double value)
{
  if (!std::isfinite(value)) return "0";
  return FormatC(value != std::trunc(value) ? "%.2f" : "%.0f", value);
}

std::string FormatHoursMinutes(double seconds)
{
  // Rounds to the nearest minute, halves up: 90 seconds read 0:02.
  const long long m = RoundedNonNegative(seconds > 0.0 && seconds < 1e17 ? seconds / 60.0 : seconds);
  return FormatC("%lld:%02lld", m / 60, m % 60);
}

double ParseNumber(const std::string& text)
{
  std::string kept;
  for (char c : text) {
    if (c >= '0' && c <= '9') kept += c;
    else if (c == ',' || c == '.') kept += '.';
    else if (c == '-') return -1.0;
  }
  const size_t last = kept.rfind('.');
  if (last != std::string::npos) {
    // Only the last separator can be a decimal point. "1.500" has three digits after it and
    // becomes 1500, "1,234.5" becomes 1234.5, and ".500" stays a fraction because nothing stands
    // before the point.
    const bool grouping = last != 0 && kept.size() - last - 1 == 3;
    std::string joined;
    for (size_t i = 0; i < kept.size(); ++i)
      if (kept[i] != '.' || (!grouping && i == last)) joined += kept[i];
    kept = joined;
  }
  if (kept.empty() || kept == ".") return -1.0;
  return kelvara::ui::ParseLeadingNumberC(kept.c_str(), nullptr);
}

double ParseHours(const std::string& text)
{
  std::string t;
  for (char c : text) {
    if (c == ' ') continue;
    t += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  if (t.empty()) return -1.0;
  size_t d = t.find(':');
  if (d == std::string::npos) {
    // An h splits hours from minutes only when a digit follows, so "1h30" splits, while "2h" falls
    // through and is read as plain hours.
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == 'h' && t[i + 1] >= '0' && t[i + 1] <= '9') {
        d = i;
        break;
      }
  }
  if (d != std::string::npos) {
    // A missing hour part counts as 0, so ":45" gives 0.75. Missing minutes make ParseNumber
    // return -1, which refuses "1:".
    const double hours = d == 0 ? 0.0 : ParseNumber(t.substr(0, d));
    const double minutes = ParseNumber(t.substr(d + 1));
    if (hours < 0.0 || minutes < 0.0 || minutes >= 60.0) return -1.0;
    return hours + minutes / 60.0;
  }
  if (t.find('m') != std::string::npos) {
    const double minutes = ParseNumber(t);
    return minutes < 0.0 ? -1.0 : minutes / 60.0;
  }
  return ParseNumber(t);
}

size_t DropLastCharacter(const std::string& text)
{
  // UTF-8 continuation bytes have the top bits 10. They are skipped first, then the lead byte is
  // dropped: "a€" has 4 bytes and gives 1, so no character is cut in half.
  size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
  return end > 0 ? end - 1 : 0;
}

std::string FitTextWithEllipsis(NVGcontext* vg, const std::string& text, float width)
{
  if (Advance(vg, text) <= width) return text;
  std::string head = text;
  // Ends because each pass takes at least one byte off a non-empty head.
  for (;;) {
    head.resize(DropLastCharacter(head));
    if (head.empty()) return "";
    const std::string candidate = head + "...";
    if (Advance(vg, candidate) <= width) return candidate;
  }
}

float DrawFittedText(NVGcontext* vg, float x, float y, float width, const std::string& text, float size,
                     float minSize)
{
  nvgFontSize(vg, size);
  const float w = Advance(vg, text);
  if (w > width) {
    // Width grows with font size, so a text 125 wide at size 15 needs size 12 to fit 100. When
    // minSize stops the shrinking, the text can still be too wide, hence the second measurement
    // below.
    size = std::max(width * size / w, minSize);
    nvgFontSize(vg, size);
  }
  std::string shown = text;
  if (Advance(vg, shown) > width) {
    std::string head = text;
    while (head.size() >= 2) {
      head.resize(DropLastCharacter(head));
      if (Advance(vg, head + "...") <= width) {
        shown = head + "...";
        break;
      }
    }
  }
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgText(vg, x, y, shown.c_str(), nullptr);
  return size;
}

float DrawSpacedTextFitted(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour,
                           float spacing, float widthLimit, int align, const char* face)
{
  nvgFontFace(vg, face);
  nvgFontSize(vg, size);
  const float w = kelvara::ui::LetterSpacedTextWidth(vg, text, spacing);
  float fitted = size;
  if (widthLimit > 0.f && w > widthLimit) fitted = size * widthLimit / w;
  nvgFontFace(vg, face);
  nvgFontSize(vg, fitted);
  nvgFontBlur(vg, 0.f);
  nvgFillColor(vg, colour);
  // Spacing shrinks by the same factor as the size, so glyphs and gaps together meet the limit. A
  // label 132.5 wide with a limit of 106 goes from size 15 and spacing 2 to 12 and 1.6.
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text, spacing * fitted / size, align);
}

void DrawPillButton(NVGcontext* vg, float x, float y, float w, float h, const char* label, bool active, bool hover,
                    bool enabled)
{
  using namespace colours;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 6.f);
  nvgFillColor(vg, active && enabled ? Rgba(44, 46, 50) : Rgba(32, 34, 38));
  nvgFill(vg);
  NVGcolor outline = Rgba(50, 52, 56);
  // Disabled overrides both other states, and active wins over hover.
  if (enabled) outline = active ? Cyan(230) : hover ? Cyan(150) : Rgba(70, 73, 78);
  nvgStrokeColor(vg, outline);
  nvgStrokeWidth(vg, 1.4f);
  nvgStroke(vg);
  const NVGcolor text = !enabled ? Dim() : active ? Cyan() : Light();
  DrawSpacedTextFitted(vg, x + w / 2.f, y + h / 2.f + 0.5f, label, 15.f, text, 2.f, w - 14.f, 1, "Saira");
}

void DrawDivider(NVGcontext* vg, float x0, float x1, float y)
{
  // A line of width 1 centred on a whole y would spread over two pixel rows at scale 1; the half
  // offset keeps it on one.
  nvgBeginPath(vg);
  nvgMoveTo(vg, x0, y + 0.5f);
  nvgLineTo(vg, x1, y + 0.5f);
  nvgStrokeColor(vg, colours::Rgba(58, 61, 66));
  nvgStrokeWidth(vg, 1.f);
  nvgStroke(vg);
}

}  // namespace chronalt
