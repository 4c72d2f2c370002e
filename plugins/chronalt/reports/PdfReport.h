#pragma once
// The work report as a PDF 1.4 document on A4 pages: the two standard Helvetica faces in WinAnsi encoding, a table
// that breaks over pages, totals, totals per person and an optional RGB logo on the first page. Characters WinAnsi
// lacks (names in other scripts) print in a system face embedded for them (PdfFonts.h), "?" where none has them.
#include <string>

#include "ReportData.h"

namespace chronalt {

std::string BuildPdfReport(const ExportRequest& request);

// The text's first n characters and "..." when it has more.
std::string TruncateChars(const std::string& text, size_t n);
// A table cell's text on one line: every line break (CR LF, CR or LF) and tab becomes a space, since the fonts have
// no glyph for them and the words around them would run together.
std::string OnOneLine(const std::string& text);

namespace pdf {

// UTF-8 to WinAnsi; what WinAnsi lacks, and bytes that are no UTF-8, become "?".
std::string ToWinAnsi(const std::string& text);
// ToWinAnsi with "(", ")" and backslash escaped for a literal string.
std::string EscapeText(const std::string& text);
// Estimated width in points: 278 per thousand for ",.: " and 556 for every other byte.
double TextWidth(const std::string& text, double size);
std::string TextOp(double x, double y, const std::string& text, double size, bool bold, double grey);
std::string TextRight(double rightX, double y, const std::string& text, double size, bool bold, double grey);
std::string LineOp(double x1, double y, double x2, double grey, double width);

}  // namespace pdf
}  // namespace chronalt
