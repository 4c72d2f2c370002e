#pragma once
// Number texts, typed-number readers and the small text pieces every page of the editor draws with.
#include <nanovg.h>

#include <string>

namespace chronalt {

// "%02lld:%02lld:%02lld" of the whole seconds (fractions dropped, negatives as 0); hours grow beyond two digits.
std::string FormatClock(double seconds);
// The amount as "%.2f" (negatives as 0) with the currency sign of index 0 EUR, 1 USD, 2 GBP, 3 CHF (clamped):
// "$" and "£" in front, " €" / " CHF" behind when spaced, "€" / "CHF" otherwise.
std::string FormatMoney(double amount, int currency, bool spaced);
// A whole amount ("%.0f") with the sign: "$" and "£" in front, a space and "€" / "CHF" behind.
std::string FormatMoneyWhole(double value, int currency);
// Hours as "%lld:%02lld" of the whole minutes (negatives as 0).
std::string FormatHoursAsClock(double hours);
// "OFF" (translated) at 0 or less, else the hours as a clock followed by " h".
std::string FormatBudgetTime(double hours);
// "%.2f" with a fractional part, else "%.0f".
std::string FormatEditNumber(double value);
// Seconds rounded to whole minutes (negatives as 0) as "%lld:%02lld".
std::string FormatHoursMinutes(double seconds);

// A typed number: digits kept, "," and "." as separators (three digits after the last one read as grouping),
// a "-" anywhere or nothing to read gives -1.
double ParseNumber(const std::string& text);
// Typed hours: "1:30", "1h30", ":45", "90m", "90 min", "2.5", "2h"; -1 when invalid.
double ParseHours(const std::string& text);

// Length of the text without its last whole UTF-8 character.
size_t DropLastCharacter(const std::string& text);

// The text, or the longest head of it followed by "..." that fits the width in the current face and size; empty
// when not even one character fits.
std::string FitTextWithEllipsis(NVGcontext* vg, const std::string& text, float width);
// Left aligned, vertically centred at x, y: shrinks from size down to minSize to fit the width, then shortens with
// "...". Face and colour are the caller's. Returns the size used.
float DrawFittedText(NVGcontext* vg, float x, float y, float width, const std::string& text, float size,
                     float minSize);
// Letter-spaced text in a face, shrunk (size and spacing together) to the width limit when above 0; align 0 left,
// 1 centre, 2 right. Returns the drawn width.
float DrawSpacedTextFitted(NVGcontext* vg, float x, float y, const char* text, float size, NVGcolor colour,
                           float spacing, float widthLimit, int align, const char* face);
// The rounded text button of the overlay pages.
void DrawPillButton(NVGcontext* vg, float x, float y, float w, float h, const char* label, bool active, bool hover,
                    bool enabled);
// A 1 px line on the pixel centre below y.
void DrawDivider(NVGcontext* vg, float x0, float x1, float y);

}  // namespace chronalt
