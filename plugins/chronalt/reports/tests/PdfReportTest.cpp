#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <sys/stat.h>
#include <zlib.h>

#include <vector>

#include "PdfReport.h"
#include "ReportTools.h"
#include "platform/SystemFonts.h"

namespace chronalt {
namespace {

using test::ReportTest;

ExportRequest Request(int rows)
{
  ExportRequest r;
  r.projectName = "Night (Drive)";
  r.currencyCode = "EUR";
  r.currencySymbol = "\u20AC";
  r.hourlyRate = 50.0;
  r.decimalComma = true;
  r.createdText = "01.03.2024 09:00";
  r.createdByText = kCreatedByText;
  for (int i = 0; i < rows; ++i) {
    ReportRow row;
    row.date = "01.03.2024";
    row.person = "ann";
    row.start = "09:00";
    row.end = "09:15";
    row.duration = "0:15:00";
    row.hours = 0.25;
    row.amount = 12.5;
    r.rows.push_back(row);
  }
  r.totalHours = 0.25 * rows;
  r.totalAmount = 12.5 * rows;
  r.totalDurationText = "1:00:00";
  return r;
}

bool Has(const std::string& bytes, const std::string& piece) { return bytes.find(piece) != std::string::npos; }

size_t Count(const std::string& bytes, const std::string& piece)
{
  size_t n = 0;
  for (size_t at = bytes.find(piece); at != std::string::npos; at = bytes.find(piece, at + 1)) ++n;
  return n;
}

// An RGBA PNG of the given size, every pixel the same.
std::string WritePng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
  stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4);
  return path;
}

void PutU32(std::string& out, uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// A PNG chunk: length, type, data and CRC.
void PutChunk(std::string& out, const char* type, const std::string& data)
{
  PutU32(out, uint32_t(data.size()));
  const std::string body = type + data;
  out += body;
  PutU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::string PngHeader(uint32_t w, uint32_t h, uint8_t bitDepth, uint8_t colourType)
{
  std::string header;
  PutU32(header, w);
  PutU32(header, h);
  return header + char(bitDepth) + char(colourType) + std::string(3, '\0');
}

// A valid PNG of w x h black pixels (grey, or with colour type 6 RGBA) whose rows zlib deflates to almost nothing: a
// small file of any size.
std::string WriteBlackPng(const std::string& path, uint32_t w, uint32_t h, uint8_t bitDepth = 8, uint8_t colourType = 0)
{
  const size_t channels = colourType == 6 ? 4 : 1;
  std::string idat;
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_SPEED), Z_OK);
  std::vector<Bytef> row((size_t(w) * channels * bitDepth + 7) / 8 + 1, 0), buffer(1 << 16);
  for (uint32_t y = 0; y <= h; ++y) {
    z.next_in = row.data();
    z.avail_in = y < h ? uInt(row.size()) : 0;
    const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", PngHeader(w, h, bitDepth, colourType));
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", "");
  test::WriteBytes(path, png);
  return path;
}

TEST(PdfText, WinAnsiEscapingWidthsAndCuts)
{
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\u20AC \u00E4 \u2013\u2014\u2026\u201E\u201C", "\x80 \xE4 \x96\x97\x85\x84\x93"},
      {"\xF0\x9F\x8E\xB8!", "?!"},  // one emoji, one "?"
      {"\u0100", "?"},
      {"\xC3", "?"},                 // a lead byte at the end reads nothing past it
      {"x\xE2\x82", "x??"},          // a three-byte lead without two bytes after it
      {"\xF0\x9F", "?"},             // a four-byte lead cut short
      {"\x80z", "?z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pdf::ToWinAnsi(c.in), c.out) << c.in;
  }
  EXPECT_EQ(pdf::EscapeText("a(b)c\\d"), "a\\(b\\)c\\\\d");
  EXPECT_DOUBLE_EQ(pdf::TextWidth("a, b", 10), (556 + 278 + 278 + 556) / 100.0);
  EXPECT_EQ(TruncateChars("abcdefghijklmnopqrst", 18), "abcdefghijklmnopqr...");
  EXPECT_EQ(TruncateChars("\u00E4\u00E4\u00E4", 3), "\u00E4\u00E4\u00E4");
  EXPECT_EQ(TruncateChars("\u00E4\u00E4\u00E4\u00E4", 3), "\u00E4\u00E4\u00E4...");
  EXPECT_EQ(pdf::TextOp(50, 780, "T", 22, true, 0), "0.000 g BT /F2 22.0 Tf 50.00 780.00 Td (T) Tj ET\n");
  EXPECT_EQ(pdf::LineOp(50, 10.5, 545, 0.86, 0.5), "0.860 G 0.50 w 50.00 10.50 m 545.00 10.50 l S\n");
}

TEST(PdfText, LineBreaksInCellsBecomeSpaces)
{
  const struct {
    const char *in, *out;
  } cases[] = {{"line1\nline2", "line1 line2"}, {"a\r\nb", "a b"}, {"a\rb", "a b"}, {"a\tb", "a b"},
               {"a\n\nb", "a  b"},         {"end\r", "end "},  {"\r\n", " "},   {"plain", "plain"}};
  for (const auto& c : cases) {
    EXPECT_EQ(OnOneLine(c.in), c.out) << c.in;
  }
}

using PdfReport = ReportTest;

TEST_F(PdfReport, ObjectsOfAThreePageReportWithoutLogo)
{
  const std::string pdf = BuildPdfReport(Request(70));
  EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  EXPECT_TRUE(Has(pdf, "2 0 obj\n<< /Type /Pages /Kids [6 0 R 8 0 R 10 0 R ] /Count 3 >>\nendobj\n"));
  EXPECT_TRUE(Has(pdf, "5 0 obj\n<< >>\nendobj\n"));
  EXPECT_FALSE(Has(pdf, "/XObject"));
  EXPECT_TRUE(Has(pdf, "xref\n0 12\n0000000000 65535 f \n"));
  EXPECT_TRUE(Has(pdf, "trailer\n<< /Size 12 /Root 1 0 R >>\nstartxref\n"));
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  EXPECT_EQ(Count(pdf, "(Chronalt v1.3.0 by Kelvara Audio"), 3u);  // a footer on every page
  EXPECT_EQ(Count(pdf, "(Work Report)"), 1u);
  // Every page after the first starts with the table header at 790.
  EXPECT_EQ(Count(pdf, "/F2 9.5 Tf 50.00 790.00 Td (Date)"), 2u);
  EXPECT_TRUE(Has(pdf, "(Night \\(Drive\\))"));
  EXPECT_TRUE(Has(pdf, "(50,00 \x80 / h)"));
  EXPECT_TRUE(Has(pdf, "(12,50)"));
}

TEST_F(PdfReport, TotalsAndPersonsKeepTheBottomMargin)
{
  // 28 rows end the first page at y = 102: the totals go to a second page instead of into the footer.
  const std::string full = BuildPdfReport(Request(28));
  EXPECT_TRUE(Has(full, "/Count 2"));
  EXPECT_TRUE(Has(full, "/F2 11.0 Tf 50.00 762.00 Td (Total)"));
  // 27 rows leave room: the totals stay below the last row.
  const std::string fits = BuildPdfReport(Request(27));
  EXPECT_TRUE(Has(fits, "/Count 1"));
  EXPECT_TRUE(Has(fits, "0.200 G 0.80 w 50.00 131.00 m 545.00 131.00 l S\n"));
  EXPECT_TRUE(Has(fits, "/F2 11.0 Tf 50.00 116.00 Td (Total)"));

  ExportRequest persons = Request(27);
  for (int i = 0; i < 12; ++i) persons.personTotals.push_back({"person " + std::to_string(i), 1});
  const std::string p = BuildPdfReport(persons);
  EXPECT_TRUE(Has(p, "/Count 2"));
  EXPECT_TRUE(Has(p, "/F2 10.0 Tf 50.00 790.00 Td (Per person)"));
}

TEST_F(PdfReport, RowsCutNamesAndComments)
{
  ExportRequest r = Request(1);
  r.rows[0].person = "abcdefghijklmnopqrst";
  r.rows[0].comment = "with (parens) \\ and \xF0\x9F\x8E\xB8";
  r.personTotals = {{"abcdefghijklmnopqrst", 1}, {"bob", 2}};
  r.budgetHours = 10;
  const std::string pdf = BuildPdfReport(r);
  EXPECT_TRUE(Has(pdf, "/F1 9.5 Tf 118.00 646.00 Td (abcdefghijklmnopqr...)"));  // the budget line moves the table 16 down
  // The emoji prints as "?" unless a system face has it (then in that face, after the Helvetica run).
  const std::string comment = "0.400 g BT /F1 8.5 Tf 118.00 634.00 Td (with \\(parens\\) \\\\ and ";
  EXPECT_TRUE(Has(pdf, comment + (kv::platform::SystemFaceFor(U'\U0001F3B8') ? ") Tj /F3 8.5 Tf <" : "?) Tj ET")));
  EXPECT_TRUE(Has(pdf, "(abcdefghijklmnopqrst)"));
  EXPECT_TRUE(Has(pdf, "(10,00 h)"));
  EXPECT_TRUE(Has(pdf, "(100,00 \x80)"));
}

TEST_F(PdfReport, LogoLoadingScalingAndPlacement)
{
  LogoImage wide;
  ASSERT_TRUE(LoadLogoImage(WritePng(PathOf("wide.png"), 1200, 300, 10, 20, 30, 255), wide));
  EXPECT_EQ(wide.width, 600);
  EXPECT_EQ(wide.height, 150);
  EXPECT_TRUE(wide.IsValid());
  EXPECT_EQ(wide.pixels[0], 10);
  EXPECT_EQ(wide.pixels[2], 30);

  LogoImage clear;
  ASSERT_TRUE(LoadLogoImage(WritePng(PathOf("clear.png"), 4, 2, 0, 0, 0, 0), clear));
  EXPECT_EQ(clear.pixels, std::vector<uint8_t>(24, 255));  // transparent becomes white
  LogoImage half;
  ASSERT_TRUE(LoadLogoImage(WritePng(PathOf("half.png"), 1, 1, 0, 0, 0, 128), half));
  EXPECT_EQ(half.pixels[0], 127);

  ExportRequest r = Request(70);
  r.logo = wide;
  const std::string pdf = BuildPdfReport(r);
  EXPECT_TRUE(Has(pdf, "q 150.00 0 0 37.50 395.00 762.50 cm /Logo Do Q\n"));
  EXPECT_EQ(Count(pdf, "/Logo Do"), 1u);
  EXPECT_EQ(Count(pdf, "/XObject << /Logo 5 0 R >>"), 3u);
  EXPECT_TRUE(Has(pdf, "5 0 obj\n<< /Type /XObject /Subtype /Image /Width 600 /Height 150 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 270000 >>\nstream\n"));

  LogoImage square;
  ASSERT_TRUE(LoadLogoImage(WritePng(PathOf("sq.png"), 100, 100, 1, 2, 3, 255), square));
  r.logo = square;
  EXPECT_TRUE(Has(BuildPdfReport(r), "q 60.00 0 0 60.00 485.00 740.00 cm /Logo Do Q\n"));
}

TEST_F(PdfReport, LogoFilesThatAreNoImagesFailCleanly)
{
  const std::string png = test::ReadBytes(WritePng(PathOf("ok.png"), 8, 8, 1, 2, 3, 255));
  std::string huge = png;  // the header claims 20000 x 8 pixels: refused before decoding
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
  // A chunk that claims two gigabytes in a file of a few dozen bytes.
  std::string overlong = png.substr(0, 33) + std::string("\x7f\xff\xff\xf0IDAT\x78\x01", 10);
  // A Huffman table of 16 x 255 symbols, where the decoder has room for 256.
  std::string jpegTable("\xFF\xD8\xFF\xC4\x10\x13\x00", 7);
  jpegTable += std::string(16, '\xFF') + std::string(300, '\x01') + "\xFF\xD9";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty", ""},
               {"text", "not an image"},
               {"truncated", png.substr(0, png.size() / 2)},
               {"huge", huge},
               {"overlong chunk", overlong},
               {"overfull Huffman table", jpegTable},
               {"overfull table after fill bytes", "\xFF\xFF" + jpegTable.substr(1)},
               {"gif", "GIF89a\x01\x00\x01\x00"}};
  for (const auto& c : cases) {
    LogoImage image;
    image.width = 3;
    test::WriteBytes(PathOf(c.name), c.bytes);
    EXPECT_FALSE(LoadLogoImage(PathOf(c.name), image)) << c.name;
    EXPECT_FALSE(image.IsValid()) << c.name;
    EXPECT_EQ(image.width, 0) << c.name;
  }
  LogoImage missing;
  EXPECT_FALSE(LoadLogoImage(PathOf("nowhere.png"), missing));
  ASSERT_EQ(::mkfifo(PathOf("fifo.png").c_str(), 0600), 0);  // refused at once, not waited on
  EXPECT_FALSE(LoadLogoImage(PathOf("fifo.png"), missing));
}

// Valid PNGs whose decoding needs more memory than any report page is worth are refused by their header before a
// byte is inflated (a 16384 x 16384 file of a few hundred kilobytes took 17 s and 1.8 GB to decode). The bound counts
// bytes: a 16-bit sample takes two.
TEST_F(PdfReport, LogosLargerThanAPageNeedsAreRefusedByTheirHeader)
{
  const struct {
    uint32_t w, h;
    uint8_t bitDepth, colourType;
    bool loads;
  } cases[] = {{16384, 16384, 8, 0, false}, {4097, 4097, 8, 0, false}, {8193, 1, 8, 0, false},
               {8192, 16, 8, 0, true},      {4096, 4096, 8, 0, false}, {4096, 4000, 8, 0, true},
               {4352, 2304, 16, 6, false},  {4352, 2304, 8, 6, true},  {2048, 1536, 16, 6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << int(c.bitDepth) << " bits, type " << int(c.colourType));
    LogoImage image;
    EXPECT_EQ(LoadLogoImage(WriteBlackPng(PathOf("black.png"), c.w, c.h, c.bitDepth, c.colourType), image), c.loads);
    EXPECT_EQ(image.IsValid(), c.loads);
    if (c.loads) {
      EXPECT_EQ(image.width, 600);
    }
  }
  // 70 bytes that claim 4352 x 2304 pixels of 16-bit RGBA (80 MB to decode) with almost no data behind them.
  std::string tiny("\x89PNG\r\n\x1a\n", 8);
  PutChunk(tiny, "IHDR", PngHeader(4352, 2304, 16, 6));
  PutChunk(tiny, "IDAT", std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x00\x00\x00", 13));
  PutChunk(tiny, "IEND", "");
  EXPECT_EQ(tiny.size(), 70u);
  LogoImage image;
  EXPECT_FALSE(DecodeLogoImage(tiny, image));
  EXPECT_FALSE(image.IsValid());
}

TEST_F(PdfReport, IndependentReadersAgree)
{
  ExportRequest r = Request(70);
  r.rows[0].comment = "Mix (final) \u2013 \u20AC";
  r.rows[1].comment = "line1\nline2";
  r.rows[2].person = "ann\r\nlee";
  ASSERT_TRUE(LoadLogoImage(WritePng(PathOf("logo.png"), 1200, 300, 200, 30, 30, 255), r.logo));
  r.personTotals = {{"ann", 10}, {"bob", 7.5}};
  const std::string path = PathOf("report.pdf");
  test::WriteBytes(path, BuildPdfReport(r));

  const test::ToolResult check = test::RunTool("qpdf --check " + test::Quoted(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

  const test::ToolResult info = test::RunTool("pdfinfo " + test::Quoted(path));
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("595 x 842 pts (A4)"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("PDF version:     1.4"), std::string::npos) << info.output;

  const test::ToolResult fonts = test::RunTool("pdffonts " + test::Quoted(path));
  ASSERT_EQ(fonts.status, 0) << fonts.output;
  EXPECT_NE(fonts.output.find("Helvetica-Bold"), std::string::npos) << fonts.output;
  EXPECT_NE(fonts.output.find("Helvetica "), std::string::npos) << fonts.output;
  EXPECT_EQ(Count(fonts.output, "Type 1"), 2u) << fonts.output;

  const test::ToolResult text = test::RunTool("pdftotext -layout " + test::Quoted(path) + " -");
  ASSERT_EQ(text.status, 0) << text.output;
  for (const char* piece : {"Work Report", "Night (Drive)", "50,00 \u20AC / h", "Mix (final) \u2013 \u20AC", "Amount (\u20AC)", "Per person",
                            "10,00 h", "500,00 \u20AC", "Chronalt v1.3.0 by Kelvara Audio", "line1 line2", "ann lee"})
    EXPECT_NE(text.output.find(piece), std::string::npos) << piece << "\n" << text.output;

  const test::ToolResult images = test::RunTool("pdfimages -list " + test::Quoted(path));
  ASSERT_EQ(images.status, 0) << images.output;
  EXPECT_NE(images.output.find("image     600   150  rgb     3   8  image"), std::string::npos) << images.output;
  EXPECT_EQ(Count(images.output, "\n   "), 1u) << images.output;  // one image line
}

// Names in scripts WinAnsi lacks print in system faces embedded for them, and come back out as they were typed;
// everything WinAnsi has stays in Helvetica.
TEST_F(PdfReport, NamesInOtherScriptsAreKeptThroughEmbeddedFaces)
{
  for (char32_t c : {U'\u0412', U'\u03A6', U'\u05E9', U'\u30DC'}) {
    ASSERT_TRUE(kv::platform::SystemFaceFor(c)) << "no installed TrueType face has U+" << std::hex << uint32_t(c)
                                                << ": scripts/setup installs fonts-dejavu-core and fonts-ipaexfont-gothic";
  }
  ExportRequest r = Request(4);
  r.projectName = "Проект Вокал";
  r.rows[0].person = "Φωνή";
  r.rows[1].person = "שירה";
  r.rows[2].comment = "ボーカル (take 2)";
  r.rows[3].comment = "Mix (final) \u2013 \u20AC";
  r.personTotals = {{"Φωνή", 1}, {"Анна", 2}};
  const std::string pdf = BuildPdfReport(r);
  EXPECT_TRUE(Has(pdf, "0.000 g BT /F2 22.0 Tf 50.00 780.00 Td (Work Report) Tj ET\n"));
  EXPECT_TRUE(Has(pdf, "0.400 g BT /F1 8.5 Tf 118.00 578.00 Td (Mix \\(final\\) \x96 \x80) Tj ET\n"));
  EXPECT_TRUE(Has(pdf, "/Subtype /Type0"));
  EXPECT_TRUE(Has(pdf, "/Encoding /Identity-H"));
  EXPECT_FALSE(Has(pdf, "Td (?"));
  const std::string path = PathOf("scripts.pdf");
  test::WriteBytes(path, pdf);

  const test::ToolResult check = test::RunTool("qpdf --check " + test::Quoted(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
  // Helvetica as before, and the system faces embedded as cut-down CID TrueType faces with a Unicode map.
  const test::ToolResult fonts = test::RunTool("pdffonts " + test::Quoted(path));
  ASSERT_EQ(fonts.status, 0) << fonts.output;
  EXPECT_EQ(Count(fonts.output, "Type 1"), 2u) << fonts.output;
  EXPECT_GE(Count(fonts.output, "CID TrueType      Identity-H       yes yes yes"), 2u) << fonts.output;
  // A reader draws the faces without complaint.
  const test::ToolResult drawn = test::RunTool("pdftoppm -r 30 -png " + test::Quoted(path) + " " + test::Quoted(PathOf("page")));
  EXPECT_EQ(drawn.status, 0) << drawn.output;
  EXPECT_EQ(drawn.output, "");

  const test::ToolResult text = test::RunTool("pdftotext -raw " + test::Quoted(path) + " -");
  ASSERT_EQ(text.status, 0) << text.output;
  for (const char* piece : {"Проект Вокал", "Φωνή", "ボーカル (take 2)", "Mix (final) \u2013 \u20AC", "Анна", "Work Report"}) {
    EXPECT_NE(text.output.find(piece), std::string::npos) << piece << "\n" << text.output;
  }
  EXPECT_NE(text.output.find("שירה"), std::string::npos) << text.output;
}

// Right-to-left names are drawn from the right, Arabic joined, and come back out in the order typed. pdftotext takes
// a page for left to right: a line that starts in Hebrew and ends in Latin comes out Latin first, each part in its
// order.
TEST_F(PdfReport, RightToLeftNamesReadInTheirOrder)
{
  for (char32_t c : {U'\u05E9', U'\uFE91'}) {
    ASSERT_TRUE(kv::platform::SystemFaceFor(c)) << "no installed TrueType face has U+" << std::hex << uint32_t(c)
                                                << ": scripts/setup installs fonts-dejavu-core";
  }
  const struct {
    const char* typed;
    const char* extracted;
    const char* what;
  } names[] = {{"שירה ראשית", "שירה ראשית", "Hebrew"},
               {"غناء رئيسي", "غناء رئيسي", "Arabic"},
               {"Take 2 שירה", "Take 2 \u202Bשירה\u202C", "Latin, number and Hebrew"},
               {"שירה 12 Mix", "Mix 12 \u202Bשירה\u202C", "Hebrew, number and Latin"},
               {"سلام", "سلام", "Arabic with lam and alef joined into one"}};
  ExportRequest r = Request(5);
  for (size_t i = 0; i < 5; ++i) r.rows[i].comment = names[i].typed;
  r.projectName = "\xD7\xA9\xFF\xD7\xA9 \xD7";  // Hebrew with a byte that is no UTF-8 and a character cut short
  const std::string pdf = BuildPdfReport(r);
  const std::string path = PathOf("rtl.pdf");
  test::WriteBytes(path, pdf);
  const test::ToolResult check = test::RunTool("qpdf --check " + test::Quoted(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
  const test::ToolResult text = test::RunTool("pdftotext -layout " + test::Quoted(path) + " -");
  ASSERT_EQ(text.status, 0) << text.output;
  for (const auto& name : names) {
    SCOPED_TRACE(name.what);
    EXPECT_NE(text.output.find(name.extracted), std::string::npos) << text.output;
  }
  EXPECT_EQ(text.output.find("הריש"), std::string::npos) << "a Hebrew word backwards\n" << text.output;
}

// A character that no face has prints as "?" in Helvetica, and nothing is embedded for it.
TEST_F(PdfReport, CharactersNoFaceHasPrintAsQuestionMarks)
{
  ExportRequest r = Request(1);
  r.projectName = "A\uFFFFB\U0010FFFF";
  const std::string pdf = BuildPdfReport(r);
  EXPECT_TRUE(Has(pdf, "Td (A?B?) Tj ET"));
  EXPECT_FALSE(Has(pdf, "/Type0"));
  EXPECT_TRUE(Has(pdf, "/Font << /F1 3 0 R /F2 4 0 R >>"));
}

}  // namespace
}  // namespace chronalt
