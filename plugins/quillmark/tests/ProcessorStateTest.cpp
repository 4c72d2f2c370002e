// The processor: its state bytes, what a restore takes and refuses, program names, layouts and audio.
#include <gtest/gtest.h>

#include "AlbumSync.h"
#include "NotesRegistry.h"
#include "QuillmarkProcessor.h"
#include "TestSupport.h"

namespace kelvara {
namespace {

juce::MemoryBlock StateOf(QuillmarkProcessor& p)
{
  juce::MemoryBlock block;
  p.getStateInformation(block);
  return block;
}

// Reads the saved bytes back as a tree, so a test can ask for single properties instead of
// comparing bytes.
juce::ValueTree TreeOf(QuillmarkProcessor& p)
{
  const juce::MemoryBlock block = StateOf(p);
  return juce::ValueTree::readFromData(block.getData(), block.getSize());
}

// A plain ValueTree stream with no wrapper around it, the same form TreeOf reads.
juce::MemoryBlock Written(const juce::ValueTree& tree)
{
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  tree.writeToStream(out);
  // The stream grows its block in larger steps than it fills; flush trims it to the bytes written,
  // so no slack ends up in the state.
  out.flush();
  return block;
}

void Restore(QuillmarkProcessor& p, const juce::ValueTree& tree)
{
  const juce::MemoryBlock block = Written(tree);
  p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Pins the saved format byte by byte, so a new property or a changed order shows up here.
TEST(ProcessorState, MinimalStateIsExactly100Bytes)
{
  QuillmarkProcessor p;
  p.setNote("abc");
  const std::string id = p.getProjectId().toStdString();
  ASSERT_EQ(id.size(), 32u);
  // A tree is its type name, a zero, the property count, the properties and the child count. Small
  // numbers take two bytes, a length and the value, so \x01\x04 means four properties. Each
  // value's size includes its type byte: "abc" is 5 (type, three letters, zero) and the 32-digit
  // id is 0x22, that is 34. The last two zeros end the id and say there are no children. The sum
  // is 12 + 15 + 12 + 14 + 13 + 32 + 2 = 100.
  const std::vector<uint8_t> expected = test::Bytes(
      {std::string("QUILLMARK\0\x01\x04", 12), std::string("version\0\x01\x05\x01\x01\0\0\0", 15),
       std::string("note\0\x01\x05\x05" "abc\0", 12), std::string("trackName\0\x01\x02\x05\0", 14),
       std::string("projectId\0\x01\x22\x05", 13), id, std::string("\0\0", 2)});
  EXPECT_EQ(test::Bytes(StateOf(p)), expected);
  EXPECT_EQ(expected.size(), 100u);
}

TEST(ProcessorState, ColourAndHostNameWrittenOnlyWhenKnown)
{
  QuillmarkProcessor p;
  // An empty name and a colour with alpha 0 count as unknown, even though the colour's RGB part is
  // not zero.
  p.updateTrackProperties({"", juce::Colour(0x00336699u)});
  EXPECT_FALSE(TreeOf(p).hasProperty("trackColour"));
  EXPECT_FALSE(TreeOf(p).hasProperty("hostTrackName"));
  // The opaque colour is stored as six hex digits without its alpha.
  p.updateTrackProperties({"Bass DI", juce::Colour(0xFF3366CCu)});
  EXPECT_EQ(TreeOf(p)["trackColour"].toString(), "3366CC");
  EXPECT_EQ(TreeOf(p)["hostTrackName"].toString(), "Bass DI");
  EXPECT_EQ(p.getDisplayName(), "Bass DI");
  p.setTrackName("Mine");
  EXPECT_EQ(p.getDisplayName(), "Mine");
}

TEST(ProcessorState, RestoreTakesOwnFieldsAndRefusesForeignOrDamagedStates)
{
  QuillmarkProcessor p;
  p.setNote("kept");
  p.setTrackName("named");
  const juce::String ownProject = p.getProjectId();

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  juce::ValueTree foreign("OTHER");
  foreign.setProperty("note", "no", nullptr);
  juce::ValueTree good("QUILLMARK");
  good.setProperty("note", "no", nullptr);
  // The whole state is 24 bytes. Without the last three, the note's "o", its closing zero and the
  // child count are gone, so a reader that took what it could would replace "kept".
  std::vector<uint8_t> cut = test::Bytes(Written(good));
  cut.resize(cut.size() - 3);
  const std::vector<Case> refused = {
      {"other root type", test::Bytes(Written(foreign))},
      {"cut short", cut},
      {"garbage", test::Bytes({"\x01\x02\x03garbage"})},
      {"empty", {}},
  };
  // The same processor goes through all the cases, so a refused state must leave both fields
  // untouched for the next one.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    p.setStateInformation(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(p.getNote(), "kept");
    EXPECT_EQ(p.getTrackName(), "named");
  }

  // The root type "NOTIZEN" is accepted as well as "QUILLMARK". The host's track name is not taken
  // from a state.
  juce::ValueTree old("NOTIZEN");
  old.setProperty("note", "from the old version", nullptr);
  old.setProperty("projectId", "", nullptr);
  old.setProperty("hostTrackName", "ignored", nullptr);
  Restore(p, old);
  EXPECT_EQ(p.getNote(), "from the old version");
  EXPECT_EQ(p.getTrackName(), "") << "a missing trackName clears it";
  EXPECT_EQ(p.getProjectId(), ownProject) << "an empty stored project id keeps the chosen one";
  EXPECT_FALSE(p.hasHostTrackName());
}

TEST(ProcessorState, ProjectNoteTravelsAndOlderStatesDoNotWin)
{
  QuillmarkProcessor a;
  NotesRegistry& registry = NotesRegistry::instance();
  const juce::String project = "0123456789abcdef0123456789abcdef";
  a.setProjectId(project);
  // The time decides which project note wins: 1000 loses against this 2000, and 3000 replaces it.
  registry.mergeProjectNote(project, "newer", 2000);

  juce::ValueTree state("QUILLMARK");
  state.setProperty("projectId", project, nullptr);
  state.setProperty("projectNote", "older", nullptr);
  state.setProperty("projectNoteTime", "1000", nullptr);
  Restore(a, state);
  EXPECT_EQ(registry.projectNote(project), "newer");
  // The time is stored as text and read up to the first character that is not a digit; "3000xyz"
  // counts as 3000 and is saved again as "3000".
  state.setProperty("projectNoteTime", "3000xyz", nullptr);
  state.setProperty("projectNote", "newest", nullptr);
  Restore(a, state);
  EXPECT_EQ(registry.projectNote(project), "newest");
  EXPECT_EQ(TreeOf(a)["projectNoteTime"].toString(), "3000");
  EXPECT_EQ(TreeOf(a)["projectNote"].toString(), "newest");
}

TEST(ProcessorState, OnlyTheFirstInstanceOfAProjectWritesTheAlbumCopy)
{
  test::JuceTempFolder temp;
  const juce::String table = temp.dir.getChildFile("Album.xlsx").getFullPathName();
  QuillmarkProcessor a, b;
  const juce::String project = "fedcba9876543210fedcba9876543210";
  a.setProjectId(project);
  b.setProjectId(project);
  AlbumSong song{project, "Song", 5, "", {}};
  // Only a's sync is filled, yet b's state carries the song and time too: membership belongs to
  // the project, not to the instance.
  a.getSync().mergeAlbumCopy(table, writeAlbumSidecar({song}));
  a.getSync().restoreMembership(project, table, "Song", 10);

  // "First" means the smaller instance id, not the one created earlier, so the test has to find
  // out which of the two it is.
  QuillmarkProcessor& first = a.instanceId.compare(b.instanceId) < 0 ? a : b;
  QuillmarkProcessor& second = &first == &a ? b : a;
  const juce::ValueTree one = TreeOf(first), two = TreeOf(second);
  EXPECT_EQ(one["albumPath"].toString(), table);
  EXPECT_TRUE(one.hasProperty("albumCopy"));
  EXPECT_EQ(two["albumSong"].toString(), "Song");
  EXPECT_EQ(two["albumTime"].toString(), "10");
  EXPECT_FALSE(two.hasProperty("albumCopy"));
}

TEST(ProcessorState, RestoredAlbumPathMustNameATable)
{
  QuillmarkProcessor p;
  const juce::String project = "11112222333344445555666677778888";
  p.setProjectId(project);
  // One relative path, one with another extension and one with none. Project id and time are valid
  // in each state, so the path alone is the reason for refusal.
  for (const char* path : {"relative/Album.xlsx", "/abs/Album.csv", "/abs/Album"}) {
    juce::ValueTree state("QUILLMARK");
    state.setProperty("projectId", project, nullptr);
    state.setProperty("albumPath", path, nullptr);
    state.setProperty("albumTime", "50", nullptr);
    Restore(p, state);
    EXPECT_TRUE(p.getSync().membershipOf(project).albumPath.isEmpty()) << path;
  }
}

TEST(ProcessorIdentity, ProgramNamesLayoutsAndIdentity)
{
  QuillmarkProcessor p;
  // The name is the note's first line, trimmed and cut to 40 characters; the last entry has 60. A
  // note of nothing but white space counts as empty.
  const struct {
    const char* note;
    const char* name;
  } names[] = {
      {"  Mix notes\nline two", "Mix notes"},
      {"", "(leer)"},
      {" \n\t ", "(leer)"},
      {"0123456789012345678901234567890123456789ABCDEFGHIJKLMNOPQRST", "0123456789012345678901234567890123456789"},
  };
  for (const auto& n : names) {
    p.setNote(n.note);
    EXPECT_EQ(p.getProgramName(0), n.name) << n.note;
  }
  // The limit counts characters, not bytes: the seven two-byte letters and 33 of the x's make 40
  // characters but 47 bytes.
  p.setNote(juce::String::fromUTF8("ÄÖÜäöüß") + juce::String::repeatedString("x", 50));
  EXPECT_EQ(p.getProgramName(0).length(), 40);

  using Set = juce::AudioChannelSet;
  auto layout = [](Set in, Set out) {
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
  };
  // Input and output must have the same channel set, and a disabled pair is refused although its
  // two sides match.
  EXPECT_TRUE(p.isBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
  EXPECT_TRUE(p.isBusesLayoutSupported(layout(Set::mono(), Set::mono())));
  EXPECT_FALSE(p.isBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
  EXPECT_FALSE(p.isBusesLayoutSupported(layout(Set::disabled(), Set::disabled())));

  EXPECT_EQ(p.getName(), "KV Quillmark");
  EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
  EXPECT_EQ(p.getNumPrograms(), 1);
  EXPECT_EQ(p.instanceId.length(), 32);
  EXPECT_TRUE(p.instanceId.containsOnly("0123456789abcdef"));
  ASSERT_NE(p.getVST3ClientExtensions(), nullptr);
}

TEST(ProcessorAudio, PassesEveryModeBitIdentical)
{
  QuillmarkProcessor p;
  p.prepareToPlay(48000.0, 64);
  // A fixed seed gives the same samples on each run.
  juce::Random random(7);
  juce::MidiBuffer midi;
  juce::AudioBuffer<float> f(2, 64);
  juce::AudioBuffer<double> d(2, 64);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i) {
      f.setSample(c, i, random.nextFloat() - 0.5f);
      d.setSample(c, i, random.nextDouble() - 0.5);
    }
  // These copies own their samples, so the processing below cannot change them.
  const juce::AudioBuffer<float> f0(f);
  const juce::AudioBuffer<double> d0(d);
  // Both calls work in place on the same buffer, so a change made by either one shows in the
  // comparison at the end.
  p.processBlock(f, midi);
  p.processBlockBypassed(f, midi);
  p.processBlock(d, midi);
  static_cast<juce::AudioProcessor&>(p).processBlockBypassed(d, midi);  // JUCE's own 64-bit bypass
  for (int c = 0; c < 2; ++c) {
    // Comparing memory instead of values also tells 0.0 from -0.0, which == would treat as equal.
    EXPECT_EQ(0, std::memcmp(f.getReadPointer(c), f0.getReadPointer(c), 64 * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(d.getReadPointer(c), d0.getReadPointer(c), 64 * sizeof(double)));
  }
}

}  // namespace
}  // namespace kelvara
