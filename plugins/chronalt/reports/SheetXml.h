#pragma once
// The SpreadsheetML pieces both workbooks are written from: escaped text, cell references, cells and rows. Numbers
// are printed with the C rules whatever the process locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace chronalt {

// Markup characters escaped; control bytes other than tab and line feed dropped; invalid UTF-8 and the
// non-characters U+FFFE and U+FFFF become U+FFFD, so every part stays well-formed XML.
std::string XmlEscape(const std::string& text);
void AppendXmlEscaped(std::string& out, std::string_view text);

namespace xlsx {

// "A1" style: one letter (columns 0..25) and the 1-based row.
std::string CellRef(int column, int row);
// Inline text cell; the s attribute only for a style other than 0.
std::string TextCell(int column, int row, const std::string& text, int style);
// Inline text cell that always names its style.
std::string StyledTextCell(int column, int row, const std::string& text, int style);
std::string NumberCell(int column, int row, double value, int style);
std::string NumberCell8(int column, int row, double value, int style);
// The formula is written as given (callers build it from cell references only).
std::string FormulaCell(int column, int row, const std::string& formula, double cachedValue, int style);
std::string FormulaCell8(int column, int row, const std::string& formula, double cachedValue, int style);
std::string Row(int row, const std::string& cellsText);

// The same elements appended to out without any text of their own in between: the large sheets are written
// straight into their final buffer this way.
void AppendTextCell(std::string& out, int column, int row, std::string_view text, int style);
void AppendStyledTextCell(std::string& out, int column, int row, std::string_view text, int style);
void AppendNumberCell(std::string& out, int column, int row, double value, int style);
void AppendNumberCell8(std::string& out, int column, int row, double value, int style);
void AppendFormulaCell(std::string& out, int column, int row, std::string_view formula, double cachedValue, int style);
void AppendFormulaCell8(std::string& out, int column, int row, std::string_view formula, double cachedValue, int style);
// "<row r="n">"; the caller closes it with "</row>".
void AppendRowStart(std::string& out, int row);
void AppendInt(std::string& out, int64_t value);

}  // namespace xlsx
}  // namespace chronalt
