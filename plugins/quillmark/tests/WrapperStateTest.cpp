// The VST3 state check in front of JUCE's wrapper: which states reach the wrapper, and in what form.
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include "vst3/WrapperState.h"

namespace kelvara::vst3 {
namespace {

std::vector<uint8_t> Written(const juce::ValueTree& tree)
{
  juce::MemoryOutputStream out;
  tree.writeToStream(out);
  const auto* p = static_cast<const uint8_t*>(out.getData());
  return {p, p + out.getDataSize()};
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// The wrapper's layout: zero pad, its settings, their size, the magic text.
std::vector<uint8_t> WithTrailer(std::vector<uint8_t> notes, const std::vector<uint8_t>& settings, uint8_t pad = 0,
                                 uint64_t claimed = UINT64_MAX)
{
  // Eight pad bytes, all of the same value, so a nonzero pad spoils the whole gap.
  notes.insert(notes.end(), 8, pad);
  Append(notes, settings);
  // UINT64_MAX stands for the true size; another value is written as it is, so a case can claim a
  // size that its settings do not have.
  const uint64_t size = claimed == UINT64_MAX ? settings.size() : claimed;
  // Lowest byte first: a size of 300 becomes 2c 01 and six zeros.
  for (int i = 0; i < 8; ++i) notes.push_back(static_cast<uint8_t>(size >> (8 * i)));
  const std::string magic = "JUCEPrivateData";
  notes.insert(notes.end(), magic.begin(), magic.end());
  return notes;
}

TEST(WrapperState, TakesWhatTheWrapperWritesAndRefusesEveryOtherTrailer)
{
  juce::ValueTree notesTree("QUILLMARK");
  notesTree.setProperty("note", "abc", nullptr);
  const std::vector<uint8_t> notes = Written(notesTree);
  juce::ValueTree settingsTree("JUCEPrivateData");
  settingsTree.setProperty("Bypass", false, nullptr);
  const std::vector<uint8_t> settings = Written(settingsTree);
  const std::vector<uint8_t> written = WithTrailer(notes, settings);

  // The bypass value with a spare byte: our reader passes over it, JUCE's would take it for the child count.
  std::vector<uint8_t> longVar = settings;
  // The settings end in a size byte, the value's length, its marker and the child count. The third
  // byte from the end is thus the length, raised from 1 to 2 to cover the spare zero put in before
  // the child count.
  longVar[longVar.size() - 3] = 2;
  longVar.insert(longVar.end() - 1, 0);
  juce::ValueTree otherTree("Settings");
  otherTree.setProperty("Bypass", false, nullptr);
  // Without its first byte the tree still parses, but its type reads UILLMARK.
  const std::vector<uint8_t> damagedNotes(notes.begin() + 1, notes.end());

  // An empty optional means the state is refused. In the case without room for the pad, notes + 8
  // + settings bytes lie before the size field; claiming settings + notes + 1 of them leaves 7,
  // one short of the pad.
  const struct {
    const char* name;
    std::vector<uint8_t> state;
    std::optional<std::vector<uint8_t>> reaches;
  } cases[] = {
      {"as the wrapper writes it", written, written},
      {"notes without a trailer get an empty one", notes, WithTrailer(notes, {})},
      {"an empty trailer", WithTrailer(notes, {}), WithTrailer(notes, {})},
      {"a size beyond the state", WithTrailer(notes, settings, 0, written.size()), std::nullopt},
      {"a size that leaves no room for the pad", WithTrailer(notes, settings, 0, settings.size() + notes.size() + 1),
       std::nullopt},
      {"a pad that is not zero", WithTrailer(notes, settings, 0x80), std::nullopt},
      {"settings JUCE would not write so", WithTrailer(notes, longVar), std::nullopt},
      {"settings of another name", WithTrailer(notes, Written(otherTree)), std::nullopt},
      {"a damaged notes tree", WithTrailer(damagedNotes, settings), std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares every byte, so an accepted state must reach the wrapper exactly as listed, the
    // added empty trailer included.
    EXPECT_EQ(checkedWrapperState(c.state.data(), c.state.size()), c.reaches);
  }
}

}  // namespace
}  // namespace kelvara::vst3
