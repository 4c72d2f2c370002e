/*
 * Checks the byte buffer that values, strings and other chunks are appended to and read back from.
 * Reads take a start position and return the next one, so calls chain; a refused call returns -1.
 * The tests cover byte order, round trips and the promise that a failed read leaves its output as
 * it was.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kit/core/IByteChunk.h"

namespace iplug {
namespace {

TEST(IByteChunk, ValuesAreLittleEndianAndRoundTrip)
{
  IByteChunk chunk;
  const int32_t i = 0x01020304;
  const double d = -1.5;
  const float f = 0.25f;
  const uint8_t b = 0xAB;
  chunk.Put(&i);
  chunk.Put(&d);
  chunk.Put(&f);
  // Put returns the size after the append: 4 + 8 + 4 + 1.
  EXPECT_EQ(chunk.Put(&b), 17);
  EXPECT_EQ(chunk.GetData()[0], 0x04);
  EXPECT_EQ(chunk.GetData()[3], 0x01);

  int32_t i2 = 0;
  double d2 = 0;
  float f2 = 0;
  uint8_t b2 = 0;
  int pos = chunk.Get(&i2, 0);
  pos = chunk.Get(&d2, pos);
  pos = chunk.Get(&f2, pos);
  pos = chunk.Get(&b2, pos);
  EXPECT_EQ(pos, 17);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(f2, f);
  EXPECT_EQ(b2, b);
}

TEST(IByteChunk, ReadsPastTheEndFailAndLeaveTheOutputAlone)
{
  IByteChunk chunk;
  const int32_t v = 7;
  chunk.Put(&v);
  // With 4 bytes stored, only start 0 fits an int32_t. INT_MAX is there because start + 4 would
  // overflow an int.
  const int badStarts[] = {1, 2, 3, 4, 5, -1, INT_MIN, INT_MAX};
  for (int start : badStarts) {
    int32_t out = 99;
    EXPECT_EQ(chunk.Get(&out, start), -1) << start;
    EXPECT_EQ(out, 99) << start;
  }
  double wide = 3.0;
  EXPECT_EQ(chunk.Get(&wide, 0), -1);  // 8 bytes wanted, 4 there
  EXPECT_EQ(wide, 3.0);

  uint8_t buf[4] = {};
  EXPECT_EQ(chunk.GetBytes(buf, -1, 0), -1);
  EXPECT_EQ(chunk.GetBytes(buf, INT_MAX, 1), -1);
  EXPECT_EQ(chunk.GetBytes(nullptr, 4, 0), -1);
  EXPECT_EQ(chunk.GetBytes(buf, 0, 4), 4);  // an empty read at the end is fine
}

TEST(IByteChunk, PutBytesRefusesNonsense)
{
  IByteChunk chunk;
  EXPECT_EQ(chunk.PutBytes(nullptr, 3), -1);
  EXPECT_EQ(chunk.PutBytes("abc", -1), -1);
  // A null pointer is accepted when there is nothing to copy.
  EXPECT_EQ(chunk.PutBytes(nullptr, 0), 0);
  EXPECT_EQ(chunk.Size(), 0);
}

TEST(IByteChunk, StringsRoundTripAndBadLengthsAreRefused)
{
  IByteChunk chunk;
  chunk.PutStr("zd 1\nlearned 0");
  chunk.PutStr("");
  std::string a, b;
  int pos = chunk.GetStr(a, 0);
  pos = chunk.GetStr(b, pos);
  EXPECT_EQ(pos, chunk.Size());
  EXPECT_EQ(a, "zd 1\nlearned 0");
  EXPECT_EQ(b, "");

  struct Case {
    const char* what;
    int32_t length;
    int bytesAfter;
  };
  const Case cases[] = {{"negative length", -1, 10}, {"length past the end", 11, 10}, {"huge", INT32_MAX, 10}};
  for (const Case& c : cases) {
    IByteChunk bad;
    bad.Put(&c.length);
    // Builds a string record by hand: a 4-byte length, then 10 bytes of content. A length of 11
    // therefore asks for exactly one byte too many.
    bad.Resize(4 + c.bytesAfter);
    std::string s = "kept";
    EXPECT_EQ(bad.GetStr(s, 0), -1) << c.what;
    EXPECT_EQ(s, "kept") << c.what;
  }
}

TEST(IByteChunk, AppendingAChunkAndComparing)
{
  IByteChunk a, b;
  const int16_t v = -2;
  a.Put(&v);
  b.PutChunk(a);
  b.PutChunk(a);
  EXPECT_EQ(b.Size(), 4);
  IByteChunk c;
  c.Put(&v);
  c.Put(&v);
  // Equality goes by content: two appended chunks match the same values put one by one.
  EXPECT_TRUE(b == c);
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
}

}  // namespace
}  // namespace iplug
