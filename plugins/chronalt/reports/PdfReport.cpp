#include "PdfReport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CText.h"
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

std::string EscapeText(const std::string& text)
{
  std::string out;
  for (char c : ToWinAnsi(text)) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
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
  return FormatC("%.3f g BT /%s %.1f Tf %.2f %.2f Td (", grey, bold ? "F2" : "F1", size, x, y) + EscapeText(text) + ") Tj ET\n";
}

std::string TextRight(double rightX, double y, const std::string& text, double size, bool bold, double grey)
{
  return TextOp(rightX - TextWidth(text, size), y, text, size, bold, grey);
}

std::string LineOp(double x1, double y, double x2, double grey, double width)
{
  return FormatC("%.3f G %.2f w %.2f %.2f m %.2f %.2f l S\n", grey, width, x1, y, x2, y);
}

}  // namespace pdf

namespace {

using pdf::LineOp;
using pdf::TextOp;
using pdf::TextRight;

// Lays out the pages: y is the current baseline; a finished page carries its footer.
class PageWriter {
public:
  explicit PageWriter(const ExportRequest& r) : r(r) {}

  std::string Money(double v) const { return FormatMoney(v, r.decimalComma); }

  void FactLine(const char* label, const std::string& value, bool bold)
  {
    page += TextOp(50, y, Tr(label), 10, false, 0.45);
    page += TextOp(130, y, value, 11, bold, 0);
    y -= 16;
  }

  void TableHeader()
  {
    page += TextOp(50, y, Tr("Date"), 9.5, true, 0);
    page += TextOp(118, y, Tr("Person"), 9.5, true, 0);
    page += TextOp(220, y, Tr("Start"), 9.5, true, 0);
    page += TextOp(260, y, Tr("End"), 9.5, true, 0);
    page += TextRight(360, y, Tr("Duration"), 9.5, true, 0);
    page += TextRight(420, y, Tr("Hours"), 9.5, true, 0);
    page += TextRight(545, y, std::string(Tr("Amount")) + " (" + r.currencySymbol + ")", 9.5, true, 0);
    y -= 7;
    page += LineOp(50, y, 545, 0.2, 0.8);
    y -= 15;
  }

  void ClosePage()
  {
    page += TextOp(50, 40, r.createdByText, 8, false, 0.55);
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

std::string Object(size_t number, const std::string& body) { return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n"; }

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
  w.page += TextOp(50, w.y, Tr("Work Report"), 22, true, 0);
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
    w.page += TextOp(50, y, row.date, 9.5, false, 0);
    w.page += TextOp(118, y, TruncateChars(row.person, 18), 9.5, false, 0);
    w.page += TextOp(220, y, row.start, 9.5, false, 0);
    w.page += TextOp(260, y, row.end, 9.5, false, 0);
    w.page += TextRight(360, y, row.duration, 9.5, false, 0);
    w.page += TextRight(420, y, w.Money(row.hours), 9.5, false, 0);
    w.page += TextRight(545, y, w.Money(row.amount), 9.5, false, 0);
    if (!row.comment.empty()) {
      w.y -= 12;
      w.page += TextOp(118, w.y, TruncateChars(row.comment, 85), 8.5, false, 0.4);
    }
    w.y -= 6;
    w.page += LineOp(50, w.y, 545, 0.86, 0.5);
    w.y -= 14;
  }

  // Totals and persons follow the same bottom margin as the rows, so a full last page never runs into its footer.
  w.BreakIfLow(true);
  w.page += LineOp(50, w.y + 9, 545, 0.2, 0.8);
  w.y -= 6;
  w.page += TextOp(50, w.y, Tr("Total"), 11, true, 0);
  w.page += TextRight(360, w.y, r.totalDurationText, 11, true, 0);
  w.page += TextRight(420, w.y, w.Money(r.totalHours), 11, true, 0);
  w.page += TextRight(545, w.y, w.Money(r.totalAmount) + " " + r.currencySymbol, 11, true, 0);
  if (!r.personTotals.empty()) {
    w.y -= 28;
    w.BreakIfLow(false);
    w.page += TextOp(50, w.y, Tr("Per person"), 10, true, 0);
    w.y -= 16;
    for (const PersonTotal& p : r.personTotals) {
      w.BreakIfLow(false);
      w.page += TextOp(50, w.y, p.name, 9.5, false, 0);
      w.page += TextRight(420, w.y, w.Money(p.hours) + " h", 9.5, false, 0);
      w.page += TextRight(545, w.y, w.Money(p.hours * r.hourlyRate) + " " + r.currencySymbol, 9.5, false, 0);
      w.y -= 14;
    }
  }
  w.ClosePage();

  const size_t pageCount = w.pages.size();
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t k = 0; k < pageCount; ++k) kids += std::to_string(6 + 2 * k) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  if (logo) {
    std::string image = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(r.logo.width) + " /Height " +
                        std::to_string(r.logo.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                        std::to_string(r.logo.pixels.size()) + " >>\nstream\n";
    image.append(reinterpret_cast<const char*>(r.logo.pixels.data()), r.logo.pixels.size());
    image += "\nendstream";
    objects.push_back(std::move(image));
  } else {
    objects.push_back("<< >>");
  }
  for (size_t k = 0; k < pageCount; ++k) {
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >>") +
                      (logo ? " /XObject << /Logo 5 0 R >>" : "") + " >> /Contents " + std::to_string(7 + 2 * k) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(w.pages[k].size()) + " >>\nstream\n" + w.pages[k] + "endstream");
  }

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += Object(i + 1, objects[i]);
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) out += FormatC("%010zu 00000 n \n", offset);
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace chronalt
