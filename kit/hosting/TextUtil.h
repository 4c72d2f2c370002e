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

}  // namespace kvhost
