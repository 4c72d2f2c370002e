#pragma once
// Numbers in editor texts, printed and read with the C rules (a decimal point, no grouping) whatever locale the
// host process set: a host running in a locale with a decimal comma must not change what is shown or typed.
#include <cstdarg>
#include <string>

namespace kelvara::ui {

// vsnprintf with the C rules; texts longer than 255 bytes are cut.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* format, va_list args);

// strtod with the C rules: white space, a sign, then a decimal or hexadecimal number, "inf" or "nan"; the rest is
// left. Sets end past what was read (to text when nothing was).
double ParseLeadingNumberC(const char* text, const char** end);

}  // namespace kelvara::ui
