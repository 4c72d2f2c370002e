// The chain blob: layout byte for byte, and cut, forged and foreign blobs.
#include <gtest/gtest.h>

#include <vector>

#include "ChainBlob.h"

namespace pc {
namespace {

// Writes chains with WriteChainBlob, then reads them back with ReadChainBlob whole, padded, cut
// short or with single fields overwritten. These two entries feed the tests: the first has state
// bytes and a category, the second has neither and is not bypassed. Several tests compute offsets
// from the lengths of these strings and states, so changing an entry can move the fields they
// patch.
std::vector<ChainEntry> TwoEntries()
{
  return {{0, 1, {kFormatVst3, "/p/A.vst3", "ID", "Aa", "V", "Reverb"}, true, {0xAB, 0xCD}},
          {3, 7, {kFormatClap, "/p/B.clap", "com.b", "B", "", ""}, false, {}}};
}

TEST(ChainBlobTest, EmptyChainsGiveTwelveBytes)
{
  const std::vector<uint8_t> blob = WriteChainBlob({});
  // Four marker bytes, a 32-bit 1 and the entry count at offset 8, with the low byte first.
  EXPECT_EQ(blob, (std::vector<uint8_t>{0x31, 0x43, 0x50, 0x56, 1, 0, 0, 0, 0, 0, 0, 0}));
  // The list starts filled, which shows that a successful read replaces its contents.
  std::vector<ChainEntry> entries = TwoEntries();
  size_t consumed = 0;
  EXPECT_TRUE(ReadChainBlob(blob.data(), blob.size(), entries, &consumed));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(consumed, 12u);
}

TEST(ChainBlobTest, EntriesRoundTripWithoutTheCategory)
{
  // The fields start at offsets 12, 16, 20 and 24; the 9 is the length of "/p/A.vst3", with no
  // terminator counted.
  const std::vector<uint8_t> blob = WriteChainBlob(TwoEntries());
  // First entry: chain, slot, format, then the path's count and bytes.
  EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 12, blob.begin() + 28),
            (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}));
  std::vector<uint8_t> padded = blob;
  padded.push_back(0xEE);
  std::vector<ChainEntry> entries;
  size_t consumed = 0;
  ASSERT_TRUE(ReadChainBlob(padded.data(), padded.size(), entries, &consumed));
  EXPECT_EQ(consumed, blob.size()) << "bytes after the last entry are not read";
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].ref.path, "/p/A.vst3");
  EXPECT_EQ(entries[0].ref.category, "");
  EXPECT_TRUE(entries[0].bypass);
  EXPECT_EQ(entries[0].state, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(entries[1].ref.format, kFormatClap);
  EXPECT_EQ(entries[1].ref.id, "com.b");
  EXPECT_EQ(entries[1].slot, 7);
}

TEST(ChainBlobTest, EveryCutOfABlobFailsAndKeepsTheWholeEntriesBeforeIt)
{
  const std::vector<ChainEntry> written = TwoEntries();
  const std::vector<uint8_t> blob = WriteChainBlob(written);
  // This size includes the 12-byte header, so it is the offset at which the first entry ends.
  const size_t firstEnd = WriteChainBlob({written[0]}).size();
  for (size_t length = 0; length < blob.size(); ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> cut(blob.begin(), blob.begin() + int64_t(length));
    // The one entry put in beforehand tells an untouched list from a cleared one. Below 4 bytes it
    // stays; from 4 bytes on the list is emptied, and it holds one entry again once the cut
    // reaches firstEnd.
    std::vector<ChainEntry> entries = {ChainEntry{}};
    EXPECT_FALSE(ReadChainBlob(cut.data(), cut.size(), entries));
    if (length < 4)
      EXPECT_EQ(entries.size(), 1u) << "a blob without its marker leaves the list alone";
    else
      EXPECT_EQ(entries.size(), length >= firstEnd ? 1u : 0u);
  }
}

TEST(ChainBlobTest, ForgedCountsAndLengthsAreRefusedWithoutReadingPastTheEnd)
{
  struct Case {
    const char* what;
    size_t offset;  // of a 32-bit field in the blob of one entry
    uint32_t value;
  } cases[] = {
      {"a count of 3 with one entry", 8, 3},
      {"a count of four billion", 8, 0xFFFFFFFFu},
      {"a path longer than the blob", 24, 0xFFFFFFF0u},
      {"a state length past the end", 0, 0xFFFFFFFFu},  // offset filled in below
  };
  const std::vector<ChainEntry> one = {TwoEntries()[0]};
  const std::vector<uint8_t> blob = WriteChainBlob(one);
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // The entry ends with a 32-bit state length and its two state bytes, so the length field
    // starts 6 bytes before the end.
    if (c.offset == 0) c.offset = blob.size() - 2 - 4;
    std::vector<uint8_t> forged = blob;
    // Overwrites the field low byte first, as the blob stores it.
    for (int i = 0; i < 4; ++i) forged[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
    std::vector<ChainEntry> entries;
    EXPECT_FALSE(ReadChainBlob(forged.data(), forged.size(), entries));
  }
  std::vector<uint8_t> foreign = blob;
  foreign[0] = 'X';
  // The list is filled so that the size check below proves a wrong marker leaves it alone.
  std::vector<ChainEntry> entries = one;
  EXPECT_FALSE(ReadChainBlob(foreign.data(), foreign.size(), entries));
  EXPECT_EQ(entries.size(), 1u);
  // A null pointer must be refused even when the size claims a full header.
  EXPECT_FALSE(ReadChainBlob(nullptr, 12, entries));
}

TEST(ChainBlobTest, AnyNonZeroBypassReadsAsBypassed)
{
  std::vector<uint8_t> blob = WriteChainBlob({TwoEntries()[1]});
  // This entry has no state, so the blob ends with the 32-bit bypass and a 32-bit state length of
  // 0, 8 bytes together.
  const size_t bypassAt = blob.size() - 8;
  blob[bypassAt] = 0;
  // The field now reads 0x00070000. A reader that looked at the lowest byte alone would take it
  // for not bypassed.
  blob[bypassAt + 2] = 7;
  std::vector<ChainEntry> entries;
  ASSERT_TRUE(ReadChainBlob(blob.data(), blob.size(), entries));
  EXPECT_TRUE(entries[0].bypass);
}

}  // namespace
}  // namespace pc
