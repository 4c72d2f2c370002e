/*
 * Builds the XML text of spreadsheet cells and rows by appending to a string the caller owns. Text
 * cells pass through AppendInlineText and AppendXmlEscaped, number and formula cells through
 * AppendValueCell, and both paths begin with OpenCell. The functions that return a cell as a
 * string run the matching Append function through Made, so both forms give the same bytes. No
 * state is kept about what was written: the order of cells and rows, and the closing of a row
 * begun with AppendRowStart, are up to the caller.
 */
#include "SheetXml.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "FixedNumber.h"

namespace chronalt {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at i (its code point in cp), 0 when it is not one.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t& cp)
{
  const auto at = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t b = at(i);
  size_t n;
  uint32_t min;
  // The lead byte gives the length and the smallest code point that needs it. C0, C1 and bytes
  // above F4 cannot begin a valid sequence, and a stray continuation byte (80 to BF) ends in the
  // last branch as well.
  if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07, min = 0x10000;
  else return 0;
  // Checked before the following bytes are read, so a sequence cut off by the end of the text
  // counts as malformed.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates, and values past the
  // Unicode range, such as F4 90 80 80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Appends "<c r="A1"", the inline-text type when asked for, and the style attribute when it is to be written.
void OpenCell(std::string& out, int column, int row, bool inlineText, bool styled, int style)
{
  out += "<c r=\"";
  out += char('A' + column);
  xlsx::AppendInt(out, row);
  out += '"';
  if (inlineText) out += " t=\"inlineStr\"";
  if (styled) {
    out += " s=\"";
    xlsx::AppendInt(out, style);
    out += '"';
  }
}

// A number cell's value; a value that is not finite would make the part unreadable and is written as 0.
void AppendValueCell(std::string& out, int column, int row, const std::string_view* formula, double value, int precision, int style)
{
  OpenCell(out, column, row, false, true, style);
  out += '>';
  // The formula element has to stand before the value element. The value beside a formula is the
  // stored result, which a program can show without recalculating. A null formula gives a plain
  // number cell.
  if (formula) {
    out += "<f>";
    out.append(*formula);
    out += "</f>";
  }
  out += "<v>";
  AppendFixed(out, std::isfinite(value) ? value : 0.0, precision);
  out += "</v></c>";
}

void AppendInlineText(std::string& out, int column, int row, std::string_view text, int style, bool alwaysStyle)
{
  // With style 0, AppendTextCell leaves the style attribute out, while AppendStyledTextCell still
  // writes it as 0.
  OpenCell(out, column, row, true, alwaysStyle || style != 0, style);
  // Without the preserve attribute, a reader may drop leading and trailing spaces of the text.
  out += "><is><t xml:space=\"preserve\">";
  AppendXmlEscaped(out, text);
  out += "</t></is></c>";
}

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view text)
{
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    // Runs of plain printable ASCII are copied whole.
    size_t plain = i;
    while (plain < text.size()) {
      const uint8_t p = uint8_t(text[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '&' || p == '<' || p == '>') break;
      ++plain;
    }
    // A run always moves i forward. Past this block, the byte at i is markup, a control byte or
    // the start of a non-ASCII sequence.
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    if (b < 0x80) {
      switch (b) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
          // A carriage return is dropped with the other control bytes, so a CR LF in a comment
          // keeps just its line feed.
          if (b >= 0x20 || b == '\t' || b == '\n') out += char(b);
      }
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) {
      out += kReplacement;
      // Advances one byte and tries again, so valid text after a bad byte is kept. The cut
      // sequence E2 82 at the end of a text gives two replacement characters.
      ++i;
    } else {
      // These two are well-formed UTF-8 but not allowed in XML, so the whole sequence is replaced
      // by one character.
      if (cp == 0xFFFE || cp == 0xFFFF) out += kReplacement;
      else out.append(text.substr(i, n));
      i += n;
    }
  }
}

std::string XmlEscape(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendXmlEscaped(out, text);
  return out;
}

namespace xlsx {

void AppendInt(std::string& out, int64_t value)
{
  // The longest int64_t takes 20 characters with its sign. to_chars ignores the locale and writes
  // no terminator, hence the append by range.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendRowStart(std::string& out, int row)
{
  out += "<row r=\"";
  AppendInt(out, row);
  out += "\">";
}

void AppendTextCell(std::string& out, int column, int row, std::string_view text, int style)
{
  AppendInlineText(out, column, row, text, style, false);
}

void AppendStyledTextCell(std::string& out, int column, int row, std::string_view text, int style)
{
  AppendInlineText(out, column, row, text, style, true);
}

void AppendNumberCell(std::string& out, int column, int row, double value, int style)
{
  AppendValueCell(out, column, row, nullptr, value, 6, style);
}

void AppendNumberCell8(std::string& out, int column, int row, double value, int style)
{
  // Differs from AppendNumberCell in the precision alone, 8 instead of 6.
  AppendValueCell(out, column, row, nullptr, value, 8, style);
}

void AppendFormulaCell(std::string& out, int column, int row, std::string_view formula, double cachedValue, int style)
{
  AppendValueCell(out, column, row, &formula, cachedValue, 6, style);
}

void AppendFormulaCell8(std::string& out, int column, int row, std::string_view formula, double cachedValue, int style)
{
  AppendValueCell(out, column, row, &formula, cachedValue, 8, style);
}

std::string CellRef(int column, int row) { return std::string(1, char('A' + column)) + std::to_string(row); }

namespace {

// Runs an Append function on a fresh string and returns it. The 96 bytes are a starting capacity,
// not a limit.
template <typename Append, typename... Args>
std::string Made(Append append, Args&&... args)
{
  std::string out;
  out.reserve(96);
  append(out, std::forward<Args>(args)...);
  return out;
}

}  // namespace

std::string TextCell(int column, int row, const std::string& text, int style) { return Made(AppendTextCell, column, row, text, style); }

std::string StyledTextCell(int column, int row, const std::string& text, int style)
{
  return Made(AppendStyledTextCell, column, row, text, style);
}

std::string NumberCell(int column, int row, double value, int style) { return Made(AppendNumberCell, column, row, value, style); }

std::string NumberCell8(int column, int row, double value, int style) { return Made(AppendNumberCell8, column, row, value, style); }

std::string FormulaCell(int column, int row, const std::string& formula, double cachedValue, int style)
{
  return Made(AppendFormulaCell, column, row, std::string_view(formula), cachedValue, style);
}

std::string FormulaCell8(int column, int row, const std::string& formula, double cachedValue, int style)
{
  return Made(AppendFormulaCell8, column, row, std::string_view(formula), cachedValue, style);
}

std::string Row(int row, const std::string& cellsText)
{
  std::string out;
  // The row markup takes 16 characters besides the number, so 24 leaves room for a row number of
  // eight digits. cellsText is finished markup and is not escaped again.
  out.reserve(cellsText.size() + 24);
  AppendRowStart(out, row);
  out += cellsText;
  out += "</row>";
  return out;
}

}  // namespace xlsx
}  // namespace chronalt
