#include "SheetXml.h"

#include <cmath>
#include <cstdint>

#include "CText.h"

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

// A number cell's value; a value that is not finite would make the part unreadable and is written as 0.
std::string Number(const char* format, double value) { return FormatC(format, std::isfinite(value) ? value : 0.0); }

std::string Attrs(int column, int row, int style) { return "<c r=\"" + xlsx::CellRef(column, row) + "\" s=\"" + std::to_string(style) + "\">"; }

std::string InlineText(int column, int row, const std::string& text, int style, bool alwaysStyle)
{
  std::string c = "<c r=\"" + xlsx::CellRef(column, row) + "\" t=\"inlineStr\"";
  if (alwaysStyle || style != 0) c += " s=\"" + std::to_string(style) + "\"";
  return c + "><is><t xml:space=\"preserve\">" + XmlEscape(text) + "</t></is></c>";
}

}  // namespace

std::string XmlEscape(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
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

std::string NumberCell(int column, int row, double value, int style) { return Attrs(column, row, style) + "<v>" + Number("%.6f", value) + "</v></c>"; }

std::string NumberCell8(int column, int row, double value, int style) { return Attrs(column, row, style) + "<v>" + Number("%.8f", value) + "</v></c>"; }

std::string FormulaCell(int column, int row, const std::string& formula, double cachedValue, int style)
{
  return Attrs(column, row, style) + "<f>" + formula + "</f><v>" + Number("%.6f", cachedValue) + "</v></c>";
}

std::string FormulaCell8(int column, int row, const std::string& formula, double cachedValue, int style)
{
  return Attrs(column, row, style) + "<f>" + formula + "</f><v>" + Number("%.8f", cachedValue) + "</v></c>";
}

std::string Row(int row, const std::string& cellsText) { return "<row r=\"" + std::to_string(row) + "\">" + cellsText + "</row>"; }

}  // namespace xlsx
}  // namespace chronalt
