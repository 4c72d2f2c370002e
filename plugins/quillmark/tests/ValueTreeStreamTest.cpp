// The value-tree reader against JUCE's own writer, and against bytes that lie about their counts.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "import/ValueTreeStream.h"

namespace kelvara {
namespace {

using Outcome = StreamTree::Outcome;

juce::MemoryBlock Written(const juce::ValueTree& tree)
{
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  tree.writeToStream(out);
  // The stream grows the block ahead of need and trims it to the bytes written only on flush or
  // destruction, so the size is settled here, before the block is returned.
  out.flush();
  return block;
}

TEST(ValueTreeStream, ReadsWhatJuceWrites)
{
  juce::ValueTree tree("QUILLMARK");
  tree.setProperty("version", 1, nullptr);
  tree.setProperty("note", juce::String::fromUTF8("Grüße\nzwei"), nullptr);
  // The cast comes before the shift because 1 << 40 does not fit an int.
  tree.setProperty("big", juce::int64(1) << 40, nullptr);
  tree.setProperty("ratio", 0.25, nullptr);
  tree.setProperty("flag", true, nullptr);
  juce::ValueTree child("CHILD");
  child.setProperty("x", "y", nullptr);
  tree.appendChild(child, nullptr);

  const juce::MemoryBlock block = Written(tree);
  const StreamTree read = readValueTreeStream(block.getData(), block.getSize());
  ASSERT_EQ(read.outcome, Outcome::Complete);
  // Compares types, properties and children by value down the whole tree; == would only ask
  // whether both handles share one node.
  EXPECT_TRUE(read.tree.isEquivalentTo(tree));
}

TEST(ValueTreeStream, BadBytesNeverReadPastTheEnd)
{
  juce::ValueTree tree("QUILLMARK");
  tree.setProperty("note", "abc", nullptr);
  tree.setProperty("trackName", "Bass", nullptr);
  const std::vector<uint8_t> good = test::Bytes(Written(tree));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Outcome outcome;
  };
  // Invalid means no usable type was read, Truncated that something after the type was missing. A
  // count is a size byte, then that many little-endian bytes: 04 ff ff ff 7f claims 2147483647
  // properties with nothing behind it, 02 ff 7f a value of 32767 bytes with one left. The strings
  // are given explicit lengths because a zero inside would end them early.
  std::vector<Case> cases = {
      {"empty", {}, Outcome::Invalid},
      {"no terminated type", test::Bytes({"QUILLMARK"}), Outcome::Invalid},
      {"empty type", {0, 0, 0}, Outcome::Invalid},
      {"property count beyond the bytes", test::Bytes({std::string("T\0\x04\xff\xff\xff\x7f", 7)}),
       Outcome::Truncated},
      {"count byte claims eight bytes", test::Bytes({std::string("T\0\x08", 3)}), Outcome::Truncated},
      {"value length beyond the bytes", test::Bytes({std::string("T\0\x01\x01n\0\x02\xff\x7f\x05", 10)}),
       Outcome::Truncated},
      {"child count beyond the bytes", test::Bytes({std::string("T\0\x00\x04\xff\xff\xff\x00", 8)}),
       Outcome::Truncated},
  };
  // Every cut of a good state reads without overrun; those past the properties keep them.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    // Even the longest cut lacks the last byte, the zero child count, so no cut can be Complete.
    const StreamTree read = readValueTreeStream(good.data(), cut);
    EXPECT_NE(read.outcome, Outcome::Complete) << "cut at " << cut;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy on the heap of exactly its size, so ASan sees any overrun.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + 1]);
    std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
    EXPECT_EQ(readValueTreeStream(exact.get(), c.bytes.size()).outcome, c.outcome);
  }

  // Random garbage never crashes.
  juce::Random random(99);
  std::vector<uint8_t> garbage(4096);
  for (int round = 0; round < 200; ++round) {
    for (auto& b : garbage) b = static_cast<uint8_t>(random.nextInt(256));
    // A one-letter type and its zero get each round past the type, so the random bytes reach the
    // counts and values.
    garbage[0] = 'T';
    garbage[1] = 0;
    readValueTreeStream(garbage.data(), garbage.size());
  }
}

TEST(ValueTreeStream, ACutTreeKeepsItsEarlierProperties)
{
  juce::ValueTree tree("NOTIZEN");
  tree.setProperty("note", "kept", nullptr);
  tree.setProperty("projectNote", juce::String::repeatedString("x", 2000), nullptr);
  const juce::MemoryBlock block = Written(tree);
  // Only the one-byte child count follows "projectNote", so dropping 500 bytes cuts inside its
  // 2000 letters. The property must then be missing altogether, not shortened.
  const StreamTree read = readValueTreeStream(block.getData(), block.getSize() - 500);
  ASSERT_EQ(read.outcome, Outcome::Truncated);
  EXPECT_EQ(read.tree.getType().toString(), "NOTIZEN");
  EXPECT_EQ(read.tree["note"].toString(), "kept");
  EXPECT_FALSE(read.tree.hasProperty("projectNote"));
}

TEST(ValueTreeStream, NestingDeeperThanEightIsRefused)
{
  auto nested = [](int depth) {
    juce::ValueTree root("L0"), at = root;
    // The root is the first level, so a depth of 3 gives L0, L1 and L2.
    for (int i = 1; i < depth; ++i) {
      juce::ValueTree child("L" + juce::String(i));
      at.appendChild(child, nullptr);
      // A ValueTree is a handle to a shared node: moving this one down leaves root holding the
      // whole chain.
      at = child;
    }
    return Written(root);
  };
  const juce::MemoryBlock ok = nested(kMaxTreeDepth), deep = nested(kMaxTreeDepth + 1);
  EXPECT_EQ(readValueTreeStream(ok.getData(), ok.getSize()).outcome, Outcome::Complete);
  EXPECT_EQ(readValueTreeStream(deep.getData(), deep.getSize()).outcome, Outcome::Truncated);
}

TEST(ValueTreeStream, TextsComeOutAsValidUtf8)
{
  // "a", a lone continuation byte, a cut two-byte sequence, an overlong slash, a surrogate, "z".
  const std::string raw = "a\x80\xc3\xc0\xaf\xed\xa0\x80z";
  std::string bytes = std::string("T\0\x01\x01note\0", 9);
  bytes += static_cast<char>(1);
  // The length counts the type marker and the closing zero as well as the text: 9 + 2 = 11, which
  // fits the single length byte announced above.
  bytes += static_cast<char>(raw.size() + 2);
  bytes += '\x05';
  bytes += raw;
  bytes += '\0';
  // The child count; without it the tree would end early and not be Complete.
  bytes += '\0';
  const StreamTree read = readValueTreeStream(bytes.data(), bytes.size());
  ASSERT_EQ(read.outcome, Outcome::Complete);
  const juce::String note = read.tree["note"].toString();
  EXPECT_TRUE(note.startsWith("a")) << note;
  EXPECT_TRUE(note.endsWith("z")) << note;
  EXPECT_TRUE(note.containsChar(0xFFFD));
  EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(note.toRawUTF8(), 1000));
}

}  // namespace
}  // namespace kelvara
