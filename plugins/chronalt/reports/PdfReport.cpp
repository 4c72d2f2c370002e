#include "PdfReport.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "CText.h"
#include "FixedNumber.h"
#include "PdfFonts.h"
#include "Translations.h"
#include "platform/TextOrder.h"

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

namespace {

// One character of UTF-8 as the report reads it: its code point, or none for a byte that starts no character here.
// A four-byte character is none for WinAnsi but keeps its code point for the embedded faces (beyond).
struct TextChar {
  uint32_t codepoint = 0;
  size_t length = 1;
  bool valid = false;
  bool beyond = false;
};

TextChar NextChar(const std::string& text, size_t i)
{
  const size_t n = text.size();
  const uint8_t b = uint8_t(text[i]);
  if (b < 0x80) return {b, 1, true};
  if ((b & 0xE0) == 0xC0 && i + 1 < n) return {(uint32_t(b & 0x1F) << 6) | (uint8_t(text[i + 1]) & 0x3F), 2, true};
  if ((b & 0xF0) == 0xE0 && i + 2 < n)
    return {(uint32_t(b & 0x0F) << 12) | (uint32_t(uint8_t(text[i + 1]) & 0x3F) << 6) | (uint8_t(text[i + 2]) & 0x3F), 3,
            true};
  // A four-byte character (or what is left of one) is skipped whole.
  if ((b & 0xF8) == 0xF0 && i + 3 < n)
    return {(uint32_t(b & 0x07) << 18) | (uint32_t(uint8_t(text[i + 1]) & 0x3F) << 12) |
              (uint32_t(uint8_t(text[i + 2]) & 0x3F) << 6) | (uint8_t(text[i + 3]) & 0x3F),
            4, false, true};
  return {0, (b & 0xF8) == 0xF0 ? std::min<size_t>(4, n - i) : 1, false};
}

// The WinAnsi byte of a code point; -1 when WinAnsi has none.
int WinAnsiByte(uint32_t cp)
{
  if (cp < 0x80 || (cp >= 160 && cp <= 255)) return int(cp);
  switch (cp) {
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x2026: return 0x85;
    case 0x20AC: return 0x80;
    case 0x201E: return 0x84;
    case 0x201C: return 0x93;
    default: return -1;
  }
}

}  // namespace

std::string ToWinAnsi(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const TextChar c = NextChar(text, i);
    const int byte = c.valid ? WinAnsiByte(c.codepoint) : -1;
    out += byte >= 0 ? char(byte) : '?';
    i += c.length;
  }
  return out;
}

namespace {

// The resource name of embedded face k, after Helvetica's F1 and F2.
std::string FaceResource(size_t k) { return "/F" + std::to_string(3 + k); }

bool IsAscii(const std::string& text)
{
  return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// WinAnsi bytes in a literal string.
void AppendEscapedBytes(std::string& out, const std::string& bytes)
{
  for (char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
}

void AppendEscaped(std::string& out, const std::string& text)
{
  // Plain ASCII, the common case, needs no conversion.
  AppendEscapedBytes(out, IsAscii(text) ? text : ToWinAnsi(text));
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

// The text's characters in the order they are drawn: right-to-left runs reversed and Arabic joined
// (platform/TextOrder); as read for a text without a right-to-left character.
std::vector<TextChar> DrawnChars(const std::string& text, std::u32string& logical)
{
  std::vector<TextChar> chars;
  for (size_t i = 0; i < text.size();) {
    const TextChar c = NextChar(text, i);
    chars.push_back(c);
    logical += c.valid || c.beyond ? char32_t(c.codepoint) : U'?';
    i += c.length;
  }
  if (!kv::platform::NeedsVisualOrder(logical)) return chars;
  const kv::platform::VisualText visual = kv::platform::ToVisualOrder(logical);
  std::vector<TextChar> drawn;
  for (size_t v = 0; v < visual.text.size(); ++v) {
    TextChar c = chars[visual.logical[v]];
    if (c.valid || c.beyond) c.codepoint = uint32_t(visual.text[v]);
    drawn.push_back(c);
  }
  return drawn;
}

// A text with characters that WinAnsi lacks, as one text object: its WinAnsi runs in Helvetica as always, each other
// run in the embedded face that has it (glyph numbers in hex), every run starting where the one before ended.
// Right-to-left text is placed in drawing order (readers put it back in typed order, as they do for any document).
// Characters no face has print as "?"; a text without any other is the plain text operator.
void AppendTextWithFaces(std::string& op, double x, double y, const std::string& text, double size, bool bold,
                         double grey, EmbeddedFaces& faces)
{
  struct Run {
    long face;          // -1: Helvetica
    std::string codes;  // WinAnsi bytes, or the face's glyph numbers in hex
  };
  std::vector<Run> runs;
  bool embedded = false;
  std::u32string logical;
  const std::vector<TextChar> chars = DrawnChars(text, logical);
  const bool reordered = kv::platform::NeedsVisualOrder(logical);
  for (const TextChar& c : chars) {
    const int byte = c.valid ? WinAnsiByte(c.codepoint) : -1;
    const std::optional<EmbeddedFaces::Glyph> glyph =
      (c.valid && byte < 0) || c.beyond ? faces.Find(char32_t(c.codepoint), bold) : std::nullopt;
    const long face = glyph ? long(glyph->face) : -1;
    if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
    if (glyph) {
      runs.back().codes += FormatC("%04X", unsigned(glyph->glyph));
      embedded = true;
    } else {
      runs.back().codes += byte >= 0 ? char(byte) : '?';
    }
  }
  if (!embedded && !reordered) return AppendTextOp(op, x, y, text, size, bold, grey);
  AppendFixed(op, grey, 3);
  op += " g BT";
  for (size_t r = 0; r < runs.size(); ++r) {
    op += runs[r].face < 0 ? (bold ? " /F2 " : " /F1 ") : " " + FaceResource(size_t(runs[r].face)) + " ";
    AppendFixed(op, size, 1);
    op += " Tf";
    if (r == 0) {
      op += ' ';
      AppendFixed(op, x, 2);
      op += ' ';
      AppendFixed(op, y, 2);
      op += " Td";
    }
    if (runs[r].face < 0) {
      op += " (";
      AppendEscapedBytes(op, runs[r].codes);
      op += ") Tj";
    } else {
      op += " <" + runs[r].codes + "> Tj";
    }
  }
  op += " ET\n";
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
  void Text(double x, double ty, const std::string& text, double size, bool bold, double grey)
  {
    if (pdf::IsAscii(text)) pdf::AppendTextOp(page, x, ty, text, size, bold, grey);
    else pdf::AppendTextWithFaces(page, x, ty, text, size, bold, grey, faces);
  }
  void Right(double rightX, double ty, const std::string& text, double size, bool bold, double grey)
  {
    Text(rightX - pdf::TextWidth(text, size), ty, text, size, bold, grey);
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
  pdf::EmbeddedFaces faces;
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
  // Faces for characters outside WinAnsi follow the pages.
  const size_t faceCount = w.faces.Count(), firstFaceObject = 6 + 2 * pageCount;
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
      out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R";
      for (size_t f = 0; f < faceCount; ++f)
        out += " " + pdf::FaceResource(f) + " " + std::to_string(firstFaceObject + f * pdf::EmbeddedFaces::kObjectsPerFace) + " 0 R";
      out += " >>";
      if (logo) out += " /XObject << /Logo 5 0 R >>";
      out += " >> /Contents " + std::to_string(7 + 2 * k) + " 0 R >>";
    });
    object([&] {
      out += "<< /Length " + std::to_string(w.pages[k].size()) + " >>\nstream\n";
      out += w.pages[k];
      out += "endstream";
    });
  }
  for (size_t f = 0; f < faceCount; ++f)
    for (const std::string& body : w.faces.Objects(f, firstFaceObject + f * pdf::EmbeddedFaces::kObjectsPerFace))
      object([&] { out += body; });
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) out += FormatC("%010zu 00000 n \n", offset);
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace chronalt
