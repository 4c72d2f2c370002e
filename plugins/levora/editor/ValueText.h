#pragma once
// The editor's value texts. Every number goes through the C rules (a host may run in a decimal-comma locale), and a
// value that rounds to zero prints without a minus sign.
#include <string>

namespace levora::ui {

// `format` takes one double.
std::string FormatRounded(const char* format, double value);
std::string FormatMinutesSeconds(double seconds);
std::string FormatDb(double db);
std::string FormatFrequency(double hz);
std::string FormatLufs(double lufs);
std::string FormatWithUnit(double value, const char* suffix);
std::string FormatDbfs(double dbfs);
std::string FormatFrequencyRange(double lowHz, double highHz);
// "31 Hz" .. "16 kHz" for the third-octave bands 0..27; other indices are clamped.
const char* BandLabel(int band);
// The text cut after whole UTF-8 characters to at most maxBytes bytes.
std::string CutUtf8(const std::string& text, size_t maxBytes);
// The length of the text without its last UTF-8 character.
size_t DropLastUtf8Char(const std::string& text);

}  // namespace levora::ui
