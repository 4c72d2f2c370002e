#pragma once
// Numbers printed and read with the C rules whatever locale the host process set, and the small text helpers the
// tracker's rules are written in.
#include <string>

namespace chronalt {

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// atof with the C rules: leading white space, sign, digits, point, exponent, inf and nan; no number reads as 0.
double ParseDoubleC(const std::string& text);

// Without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string Trim(const std::string& text);
// The text before the first marker; empty when there is none.
std::string TextBefore(const std::string& text, const std::string& marker);
// The text after the last marker; empty when there is none.
std::string TextAfter(const std::string& text, const std::string& marker);
// The part after the last "/" or "\", the whole path when it has neither.
std::string FileName(const std::string& path);
// At most maxBytes bytes of the text, cut before a UTF-8 character that would not fit whole.
std::string CutUtf8(const std::string& text, size_t maxBytes);

}  // namespace chronalt
