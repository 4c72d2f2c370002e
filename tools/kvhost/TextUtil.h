#pragma once
// Small text helpers for command-line values.
#include <string>
#include <vector>

namespace kvhost {

std::vector<std::string> Split(const std::string& text, char separator);  // always at least one part
// A whole-string decimal number; false for empty text, trailing junk, NaN or infinity.
bool ParseNumber(const std::string& text, double& value);
bool ParseInteger(const std::string& text, long long& value);
std::string ToLower(std::string text);
// UTF-16 (as the VST3 interfaces hand it over) to UTF-8, stopping at the first NUL or `maxUnits`.
std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace kvhost
