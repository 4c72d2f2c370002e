/*
 * Tests the ZIP writer twice over: by exact offsets in archives small enough to work out by hand,
 * and by having unzip and zipinfo read a larger one. A member goes in whole through AddEntry or is
 * written in place between BeginEntry and EndEntry, and Finish then hands over the archive. Both
 * ways must yield the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "ReportTools.h"
#include "ZipWriter.h"

namespace chronalt {
namespace {

using test::ReportTest;

// Little-endian, as ZIP stores its numbers. The step through uint8_t matters where char is signed:
// a byte such as 0xF4 would otherwise spread ones over the higher bits. The caller must keep at +
// 3 inside the string.
uint32_t U32At(const std::string& s, size_t at)
{
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

uint16_t U16At(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

// The end record is 22 bytes: a signature of 4, then counts, sizes, offset and comment length,
// which are all zero here.
TEST(ZipWriter, AnEmptyArchiveIsTheEndRecordAlone)
{
  ZipWriter zip;
  const std::string bytes = zip.Finish();
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
  EXPECT_EQ(bytes.substr(4), std::string(18, '\0'));
}

TEST(ZipWriter, OneStoredMemberByteForByte)
{
  ZipWriter zip;
  zip.AddEntry("a", "123456789");
  const std::string b = zip.Finish();
  // Local header 30 + name 1 + data 9 = 40, directory entry 46 + name 1 = 47, end record 22:
  // together 109. The literals below carry an explicit length because they contain zero bytes,
  // which would end them early.
  ASSERT_EQ(b.size(), 109u);
  // Local header: signature, version 20, UTF-8 names, stored, 1980-01-01, CRC, sizes, name, data.
  EXPECT_EQ(b.substr(0, 14), std::string("PK\x03\x04\x14\x00\x00\x08\x00\x00\x00\x00\x21\x00", 14));
  EXPECT_EQ(b.substr(14, 4), std::string("\x26\x39\xF4\xCB", 4));
  // Packed and unpacked size are equal because the member is stored, not compressed.
  EXPECT_EQ(U32At(b, 18), 9u);
  EXPECT_EQ(U32At(b, 22), 9u);
  EXPECT_EQ(U16At(b, 26), 1u);
  EXPECT_EQ(b.substr(30, 10), "a123456789");
  // Central directory at 40, pointing back at offset 0.
  EXPECT_EQ(U32At(b, 40), 0x02014B50u);
  EXPECT_EQ(U16At(b, 44), 20u);
  EXPECT_EQ(U32At(b, 56), 0xCBF43926u);
  // Offset 42 of the directory entry, 40 + 42 = 82, holds the position of the member's local
  // header.
  EXPECT_EQ(U32At(b, 82), 0u);
  EXPECT_EQ(b[86], 'a');
  // End record: one member, directory of 47 bytes at 40.
  EXPECT_EQ(U32At(b, 87), 0x06054B50u);
  EXPECT_EQ(U16At(b, 95), 1u);
  EXPECT_EQ(U16At(b, 97), 1u);
  EXPECT_EQ(U32At(b, 99), 47u);
  EXPECT_EQ(U32At(b, 103), 40u);
}

// A member written in place, as the large sheets are, gives the archive a copied member gives.
TEST(ZipWriter, AMemberWrittenInPlaceIsTheSameAsOneCopied)
{
  ZipWriter copied, inPlace;
  copied.AddEntry("a", "123456789");
  copied.AddEntry("sheet.xml", "<x>" + std::string(70000, 'y') + "</x>");
  copied.AddEntry("empty", "");
  inPlace.Reserve(16);  // smaller than the archive: the buffer moves while the member is written
  inPlace.AddEntry("a", "123456789");
  // The text is appended straight to the archive. Size and CRC belong in the header in front of it
  // and are known only once the member ends, so EndEntry has to come before the next member or
  // Finish.
  std::string& sheet = inPlace.BeginEntry("sheet.xml");
  sheet += "<x>";
  for (int i = 0; i < 70000; ++i) sheet += 'y';
  sheet += "</x>";
  inPlace.EndEntry();
  inPlace.BeginEntry("empty");
  inPlace.EndEntry();
  EXPECT_EQ(inPlace.Finish(), copied.Finish());
}

TEST(ZipWriter, CrcOfKnownTexts)
{
  const struct {
    const char* data;
    uint32_t crc;
  } cases[] = {{"", 0u}, {"123456789", 0xCBF43926u}, {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
  for (const auto& c : cases) EXPECT_EQ(ZipCrc32(c.data), c.crc) << c.data;
}

using ZipTools = ReportTest;

TEST_F(ZipTools, UnzipAndZipinfoReadEveryMemberStoredIn1980)
{
  ZipWriter zip;
  zip.AddEntry("[Content_Types].xml", "<x/>");
  zip.AddEntry("empty", "");
  zip.AddEntry("xl/worksheets/sheet1.xml", std::string(70000, 'x'));
  zip.AddEntry("n\xC3\xA4me.txt", "umlaut");
  const std::string path = PathOf("t.zip");
  test::WriteBytes(path, zip.Finish());

  const test::ToolResult check = test::RunTool("unzip -t " + test::Quoted(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;

  const test::ToolResult info = test::RunTool("zipinfo -l " + test::Quoted(path));
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("4 files"), std::string::npos) << info.output;
  size_t stored = 0;
  // Counts the listing lines that show both storage without compression and the fixed date; all
  // four members must match.
  for (size_t at = info.output.find("stor 80-Jan-01 00:00"); at != std::string::npos; at = info.output.find("stor 80-Jan-01 00:00", at + 1)) ++stored;
  EXPECT_EQ(stored, 4u) << info.output;
  // Members come in the order they were added, the first at offset 0.
  EXPECT_LT(info.output.find("[Content_Types].xml"), info.output.find("empty"));
  EXPECT_LT(info.output.find("empty"), info.output.find("sheet1.xml"));

  // The quotes keep the shell from expanding the pattern, so unzip matches it against the member
  // names, and the umlaut need not be typed.
  const test::ToolResult content = test::RunTool("unzip -p " + test::Quoted(path) + " 'n*'");
  EXPECT_EQ(content.output, "umlaut");
}

}  // namespace
}  // namespace chronalt
