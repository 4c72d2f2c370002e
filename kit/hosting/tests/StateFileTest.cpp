/*
 * Encodes one state, checks that decoding gives the same fields back, then hands the decoder
 * damaged copies of those bytes, which it has to refuse.
 */
#include <gtest/gtest.h>

#include "kit/hosting/StateFile.h"

namespace {

using namespace kvhost;

TEST(StateFile, RoundTripsAndRefusesEveryCutOrForeignFile)
{
  // The second part is empty on purpose: it has to come back as a part of zero length and not
  // vanish.
  const StateFile file{PluginFormat::Vst3, "0123ABCD", {{1, 2, 3}, {}}};
  const std::vector<uint8_t> bytes = EncodeStateFile(file);
  const Result<StateFile> decoded = TryDecodeStateFile(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  const StateFile& back = decoded.value;
  EXPECT_EQ(back.format, file.format);
  EXPECT_EQ(back.pluginId, file.pluginId);
  EXPECT_EQ(back.parts, file.parts);

  // Cuts at every length from 0 up to one byte short of the whole.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(TryDecodeStateFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))).ok());
  }
  std::vector<uint8_t> trailing = bytes;
  trailing.push_back(0);
  std::vector<uint8_t> wrongMagic = bytes;
  wrongMagic[0] = 'X';
  std::vector<uint8_t> newer = bytes;
  newer[4] = 2;
  std::vector<uint8_t> badFormat = bytes;
  badFormat[8] = 7;
  std::vector<uint8_t> hugeId = bytes;
  hugeId[15] = 0x7F;  // id length near 2 GiB
  for (const auto* bad : {&trailing, &wrongMagic, &newer, &badFormat, &hugeId})
    EXPECT_FALSE(TryDecodeStateFile(*bad).ok());
}

}  // namespace
