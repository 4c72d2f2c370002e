#include "SheetXml.h"

#include <cmath>
#include <cstdint>

#include "FixedNumber.h"

namespace chronalt {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at i (its code point in cp), 0 when it is not one.
size_t Utf8Sequence(const std::string& s, size_t i, uint32_t& cp)
{
  const auto at = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t b = at(i);
  size_t n;
  uint32_t min;
  if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Appends "<c r="A1"" for the cell.
void OpenCell(std::string& out, int column, int row)
{
  out += "<c r=\"";
  out += char('A' + column);
  out += std::to_string(row);
  out += '"';
}

void AppendStyle(std::string& out, int style)
{
  out += " s=\"";
  out += std::to_string(style);
  out += '"';
}

// A number cell's value; a value that is not finite would make the part unreadable and is written as 0.
std::string ValueCell(int column, int row, const std::string* formula, double value, int precision, int style)
{
  std::string c;
  c.reserve(64 + (formula ? formula->size() : 0));
  OpenCell(c, column, row);
  AppendStyle(c, style);
  c += '>';
  if (formula) {
    c += "<f>";
    c += *formula;
    c += "</f>";
  }
  c += "<v>";
  AppendFixed(c, std::isfinite(value) ? value : 0.0, precision);
  c += "</v></c>";
  return c;
}

std::string InlineText(int column, int row, const std::string& text, int style, bool alwaysStyle)
{
  std::string c;
  c.reserve(80 + text.size());
  OpenCell(c, column, row);
  c += " t=\"inlineStr\"";
  if (alwaysStyle || style != 0) AppendStyle(c, style);
  c += "><is><t xml:space=\"preserve\">";
  c += XmlEscape(text);
  c += "</t></is></c>";
  return c;
}

}  // namespace

std::string XmlEscape(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    // Runs of plain printable ASCII are copied whole.
    size_t plain = i;
    while (plain < text.size()) {
      const uint8_t p = uint8_t(text[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '&' || p == '<' || p == '>') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text, i, plain - i);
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
          if (b >= 0x20 || b == '\t' || b == '\n') out += char(b);
      }
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      if (cp == 0xFFFE || cp == 0xFFFF) out += kReplacement;
      else out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

namespace xlsx {

std::string CellRef(int column, int row) { return std::string(1, char('A' + column)) + std::to_string(row); }

std::string TextCell(int column, int row, const std::string& text, int style) { return InlineText(column, row, text, style, false); }

std::string StyledTextCell(int column, int row, const std::string& text, int style) { return InlineText(column, row, text, style, true); }

std::string NumberCell(int column, int row, double value, int style) { return ValueCell(column, row, nullptr, value, 6, style); }

std::string NumberCell8(int column, int row, double value, int style) { return ValueCell(column, row, nullptr, value, 8, style); }

std::string FormulaCell(int column, int row, const std::string& formula, double cachedValue, int style)
{
  return ValueCell(column, row, &formula, cachedValue, 6, style);
}

std::string FormulaCell8(int column, int row, const std::string& formula, double cachedValue, int style)
{
  return ValueCell(column, row, &formula, cachedValue, 8, style);
}

std::string Row(int row, const std::string& cellsText) { return "<row r=\"" + std::to_string(row) + "\">" + cellsText + "</row>"; }

}  // namespace xlsx
}  // namespace chronalt
