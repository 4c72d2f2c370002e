#include "PdfReport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CText.h"
#include "FixedNumber.h"
#include "Translations.h"

namespace chronalt {

std::string TruncateChars(const std::string& text, size_t n)
{
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((uint8_t(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return text.substr(0, i) + "...";
    ++chars;
  }
  return text;
}

std::string OnOneLine(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
    out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
  }
  return out;
}

namespace pdf {

std::string ToWinAnsi(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = uint8_t(text[i]);
    uint32_t cp;
    if (b < 0x80) {
      cp = b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < n) {
      cp = (uint32_t(b & 0x1F) << 6) | (uint8_t(text[i + 1]) & 0x3F);
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < n) {
      cp = (uint32_t(b & 0x0F) << 12) | (uint32_t(uint8_t(text[i + 1]) & 0x3F) << 6) | (uint8_t(text[i + 2]) & 0x3F);
      i += 3;
    } else {
      out += '?';
      i += (b & 0xF8) == 0xF0 ? std::min<size_t>(4, n - i) : 1;
      continue;
    }
    if (cp < 0x80 || (cp >= 160 && cp <= 255)) out += char(cp);
    else if (cp == 0x2013) out += char(0x96);
    else if (cp == 0x2014) out += char(0x97);
    else if (cp == 0x2026) out += char(0x85);
    else if (cp == 0x20AC) out += char(0x80);
    else if (cp == 0x201E) out += char(0x84);
    else if (cp == 0x201C) out += char(0x93);
    else out += '?';
  }
  return out;
}

namespace {

void AppendEscaped(std::string& out, const std::string& text)
{
  // Plain ASCII, the common case, needs no conversion.
  bool ascii = true;
  for (char c : text)
    if (uint8_t(c) >= 0x80) {
      ascii = false;
      break;
    }
  for (char c : ascii ? text : ToWinAnsi(text)) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
}

void AppendTextOp(std::string& op, double x, double y, const std::string& text, double size, bool bold, double grey)
{
  AppendFixed(op, grey, 3);
  op += bold ? " g BT /F2 " : " g BT /F1 ";
  AppendFixed(op, size, 1);
  op += " Tf ";
  AppendFixed(op, x, 2);
  op += ' ';
  AppendFixed(op, y, 2);
  op += " Td (";
  AppendEscaped(op, text);
  op += ") Tj ET\n";
}

}  // namespace

std::string EscapeText(const std::string& text)
{
  std::string out;
  AppendEscaped(out, text);
  return out;
}

double TextWidth(const std::string& text, double size)
{
  double units = 0.0;
  for (char c : text) units += (c == ',' || c == '.' || c == ':' || c == ' ') ? 278.0 : 556.0;
  return units * size / 1000.0;
}

std::string TextOp(double x, double y, const std::string& text, double size, bool bold, double grey)
{
  std::string op;
  AppendTextOp(op, x, y, text, size, bold, grey);
  return op;
}

std::string TextRight(double rightX, double y, const std::string& text, double size, bool bold, double grey)
{
  return TextOp(rightX - TextWidth(text, size), y, text, size, bold, grey);
}

std::string LineOp(double x1, double y, double x2, double grey, double width)
{
  std::string op;
  AppendFixed(op, grey, 3);
  op += " G ";
  AppendFixed(op, width, 2);
  op += " w ";
  AppendFixed(op, x1, 2);
  op += ' ';
  AppendFixed(op, y, 2);
  op += " m ";
  AppendFixed(op, x2, 2);
  op += ' ';
  AppendFixed(op, y, 2);
  op += " l S\n";
  return op;
}

}  // namespace pdf

namespace {

using pdf::LineOp;


// Lays out the pages: y is the current baseline; a finished page carries its footer.
class PageWriter {
public:
  explicit PageWriter(const ExportRequest& r) : r(r) {}

  std::string Money(double v) const { return FormatMoney(v, r.decimalComma); }
  // TextOp and TextRight appended straight to the page.
  void Text(double x, double ty, const std::string& text, double size, bool bold, double grey) { pdf::AppendTextOp(page, x, ty, text, size, bold, grey); }
  void Right(double rightX, double ty, const std::string& text, double size, bool bold, double grey)
  {
    pdf::AppendTextOp(page, rightX - pdf::TextWidth(text, size), ty, text, size, bold, grey);
  }

  void FactLine(const char* label, const std::string& value, bool bold)
  {
    Text(50, y, Tr(label), 10, false, 0.45);
    Text(130, y, value, 11, bold, 0);
    y -= 16;
  }

  void TableHeader()
  {
    Text(50, y, Tr("Date"), 9.5, true, 0);
    Text(118, y, Tr("Person"), 9.5, true, 0);
    Text(220, y, Tr("Start"), 9.5, true, 0);
    Text(260, y, Tr("End"), 9.5, true, 0);
    Right(360, y, Tr("Duration"), 9.5, true, 0);
    Right(420, y, Tr("Hours"), 9.5, true, 0);
    Right(545, y, std::string(Tr("Amount")) + " (" + r.currencySymbol + ")", 9.5, true, 0);
    y -= 7;
    page += LineOp(50, y, 545, 0.2, 0.8);
    y -= 15;
  }

  void ClosePage()
  {
    Text(50, 40, r.createdByText, 8, false, 0.55);
    pages.push_back(std::move(page));
    page.clear();
  }

  // Starts a new page when the next line would begin below the bottom margin.
  void BreakIfLow(bool withTableHeader)
  {
    if (y >= 110) return;
    ClosePage();
    y = 790;
    if (withTableHeader) TableHeader();
  }

  const ExportRequest& r;
  double y = 780;
  std::string page;
  std::vector<std::string> pages;
};


}  // namespace

std::string BuildPdfReport(const ExportRequest& r)
{
  PageWriter w(r);
  const bool logo = r.logo.IsValid();
  if (logo) {
    const double s = std::min(60.0 / r.logo.height, 150.0 / r.logo.width);
    const double lw = s * r.logo.width, lh = s * r.logo.height;
    w.page += FormatC("q %.2f 0 0 %.2f %.2f %.2f cm /Logo Do Q\n", lw, lh, 545 - lw, 800 - lh);
  }
  w.Text(50, w.y, Tr("Work Report"), 22, true, 0);
  w.y -= 30;
  w.FactLine("Project", r.projectName.empty() ? "-" : r.projectName, true);
  w.FactLine("Hourly rate", w.Money(r.hourlyRate) + " " + r.currencySymbol + " / h", false);
  if (r.budgetHours > 0) w.FactLine("Time budget", w.Money(r.budgetHours) + " h", false);
  w.FactLine("Created", r.createdText, false);
  w.y -= 18;
  w.TableHeader();

  for (const ReportRow& row : r.rows) {
    w.BreakIfLow(true);
    const double y = w.y;
    w.Text(50, y, row.date, 9.5, false, 0);
    w.Text(118, y, TruncateChars(OnOneLine(row.person), 18), 9.5, false, 0);
    w.Text(220, y, row.start, 9.5, false, 0);
    w.Text(260, y, row.end, 9.5, false, 0);
    w.Right(360, y, row.duration, 9.5, false, 0);
    w.Right(420, y, w.Money(row.hours), 9.5, false, 0);
    w.Right(545, y, w.Money(row.amount), 9.5, false, 0);
    if (!row.comment.empty()) {
      w.y -= 12;
      w.Text(118, w.y, TruncateChars(OnOneLine(row.comment), 85), 8.5, false, 0.4);
    }
    w.y -= 6;
    w.page += LineOp(50, w.y, 545, 0.86, 0.5);
    w.y -= 14;
  }

  // Totals and persons follow the same bottom margin as the rows, so a full last page never runs into its footer.
  w.BreakIfLow(true);
  w.page += LineOp(50, w.y + 9, 545, 0.2, 0.8);
  w.y -= 6;
  w.Text(50, w.y, Tr("Total"), 11, true, 0);
  w.Right(360, w.y, r.totalDurationText, 11, true, 0);
  w.Right(420, w.y, w.Money(r.totalHours), 11, true, 0);
  w.Right(545, w.y, w.Money(r.totalAmount) + " " + r.currencySymbol, 11, true, 0);
  if (!r.personTotals.empty()) {
    w.y -= 28;
    w.BreakIfLow(false);
    w.Text(50, w.y, Tr("Per person"), 10, true, 0);
    w.y -= 16;
    for (const PersonTotal& p : r.personTotals) {
      w.BreakIfLow(false);
      w.Text(50, w.y, p.name, 9.5, false, 0);
      w.Right(420, w.y, w.Money(p.hours) + " h", 9.5, false, 0);
      w.Right(545, w.y, w.Money(p.hours * r.hourlyRate) + " " + r.currencySymbol, 9.5, false, 0);
      w.y -= 14;
    }
  }
  w.ClosePage();

  // Objects are appended straight to the output, each offset noted for the cross-reference table.
  const size_t pageCount = w.pages.size();
  size_t contentBytes = 0;
  for (const std::string& page : w.pages) contentBytes += page.size();
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  out.reserve(1024 + contentBytes + pageCount * 256 + (logo ? r.logo.pixels.size() : 0));
  std::vector<size_t> offsets;
  const auto object = [&](const auto& writeBody) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n";
    writeBody();
    out += "\nendobj\n";
  };
  object([&] { out += "<< /Type /Catalog /Pages 2 0 R >>"; });
  object([&] {
    out += "<< /Type /Pages /Kids [";
    for (size_t k = 0; k < pageCount; ++k) out += std::to_string(6 + 2 * k) + " 0 R ";
    out += "] /Count " + std::to_string(pageCount) + " >>";
  });
  object([&] { out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"; });
  object([&] { out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"; });
  object([&] {
    if (!logo) {
      out += "<< >>";
      return;
    }
    out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(r.logo.width) + " /Height " + std::to_string(r.logo.height) +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " + std::to_string(r.logo.pixels.size()) + " >>\nstream\n";
    out.append(reinterpret_cast<const char*>(r.logo.pixels.data()), r.logo.pixels.size());
    out += "\nendstream";
  });
  for (size_t k = 0; k < pageCount; ++k) {
    object([&] {
      out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >>";
      if (logo) out += " /XObject << /Logo 5 0 R >>";
      out += " >> /Contents " + std::to_string(7 + 2 * k) + " 0 R >>";
    });
    object([&] {
      out += "<< /Length " + std::to_string(w.pages[k].size()) + " >>\nstream\n";
      out += w.pages[k];
      out += "endstream";
    });
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) out += FormatC("%010zu 00000 n \n", offset);
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace chronalt
