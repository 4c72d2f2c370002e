// KV Quillmark.vst3 and KV Quillmark.clap loaded through the kit's hosting layer: identity, audio that passes
// bit-identical, the state's bytes and their round trip, two tracks of one project sharing the project note, and
// album paths in crafted states.
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <thread>

#include "kit/hosting/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kit/hosting/Session.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"
#include "../TestSupport.h"
#include "../ThreadsAtRest.h"
#include "../ThreadsInProcess.h"

namespace {

using namespace kvhost;

const Format kVst3{"VST3", KV_QUILLMARK_VST3};
const Format kClap{"CLAP", KV_QUILLMARK_CLAP};

// The processor's own bytes inside the format's state (VST3: the component's blob).
juce::ValueTree TreeIn(const std::vector<uint8_t>& state)
{
  const StateFile file = DecodeStateFile(state);
  return juce::ValueTree::readFromData(file.parts.at(0).data(), file.parts.at(0).size());
}

std::vector<uint8_t> WithTree(const std::vector<uint8_t>& state, const juce::ValueTree& tree)
{
  StateFile file = DecodeStateFile(state);
  juce::MemoryOutputStream out;
  tree.writeToStream(out);
  const auto* p = static_cast<const uint8_t*>(out.getData());
  file.parts.at(0).assign(p, p + out.getDataSize());
  return EncodeStateFile(file);
}

class QuillmarkFormats : public ::testing::TestWithParam<Format> {};

TEST_P(QuillmarkFormats, IdentityAndBitIdenticalAudio)
{
  auto plugin = LoadPlugin(GetParam().path);
  EXPECT_EQ(plugin->Info().name, "KV Quillmark");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.0.3");
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);
  // No parameters of its own; JUCE's VST3 wrapper adds its bypass switch.
  const std::vector<ParamInfo> params = plugin->Params();
  EXPECT_LE(params.size(), 1u);
  if (!params.empty()) {
    EXPECT_EQ(params[0].name, "Bypass");
  }
  for (const bool doublePrecision : {false, true}) {
    SCOPED_TRACE(doublePrecision ? "64-bit" : "32-bit");
    plugin->Activate({48000.0, 256, doublePrecision});
    const AudioBuffer in = MakeSignal(ParseSignalSpec("noise:-3"), 2, 4800, 48000.0);
    const AudioBuffer out = plugin->Render(in, {});
    EXPECT_EQ(LargestDifference(in, out).largest, 0.0);
    EXPECT_EQ(plugin->Latency(), 0);
    plugin->Deactivate();
  }
}

TEST_P(QuillmarkFormats, StateStartsWithTheNotesTreeAndRoundTrips)
{
  auto plugin = LoadPlugin(GetParam().path);
  juce::ValueTree tree = TreeIn(plugin->SaveState());
  ASSERT_TRUE(tree.hasType("QUILLMARK"));
  const juce::String project = tree["projectId"].toString();
  EXPECT_EQ(project.length(), 32);
  const std::vector<uint8_t> raw = DecodeStateFile(plugin->SaveState()).parts.at(0);
  const std::string head("QUILLMARK\0\x01\x04version\0\x01\x05\x01\x01\0\0\0note\0\x01\x02\x05\0", 35);
  ASSERT_GE(raw.size(), head.size());
  EXPECT_EQ(std::string(raw.begin(), raw.begin() + static_cast<long>(head.size())), head);

  tree.setProperty("note", juce::String::fromUTF8("Gesang: mehr Hall"), nullptr);
  tree.setProperty("trackName", "Lead", nullptr);
  const std::vector<uint8_t> edited = WithTree(plugin->SaveState(), tree);
  auto fresh = LoadPlugin(GetParam().path);
  fresh->LoadState(edited);
  const juce::ValueTree back = TreeIn(fresh->SaveState());
  EXPECT_EQ(back["note"].toString(), juce::String::fromUTF8("Gesang: mehr Hall"));
  EXPECT_EQ(back["trackName"].toString(), "Lead");
  EXPECT_EQ(back["projectId"].toString(), project);

  // Garbage in place of the tree changes nothing.
  StateFile bad = DecodeStateFile(edited);
  bad.parts.at(0).assign(40, 0xEE);
  try {
    fresh->LoadState(EncodeStateFile(bad));
  } catch (const HostError&) {
  }
  EXPECT_EQ(TreeIn(fresh->SaveState())["trackName"].toString(), "Lead");
}

// States the processor cannot read are refused to the host in both formats, and the instance keeps its note.
TEST_P(QuillmarkFormats, UnreadableStatesAreRefusedAndAGoodOneStillLoads)
{
  auto plugin = LoadPlugin(GetParam().path);
  juce::ValueTree tree = TreeIn(plugin->SaveState());
  tree.setProperty("note", "kept", nullptr);
  const std::vector<uint8_t> good = WithTree(plugin->SaveState(), tree);
  const std::vector<uint8_t> blob = DecodeStateFile(good).parts.at(0);
  std::mt19937 random(57);
  std::vector<uint8_t> noise(blob.size());
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"seven bytes of 0xFF", std::vector<uint8_t>(7, 0xFF)},
      {"half a state", std::vector<uint8_t>(blob.begin(), blob.begin() + static_cast<long>(blob.size() / 2))},
      {"random bytes", noise},
  };
  plugin->LoadState(good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StateFile bad = DecodeStateFile(good);
    bad.parts.at(0) = c.bytes;
    EXPECT_THROW(plugin->LoadState(EncodeStateFile(bad)), HostError);
    EXPECT_EQ(TreeIn(plugin->SaveState())["note"].toString(), "kept");
  }
  tree.setProperty("note", "taken", nullptr);
  EXPECT_NO_THROW(plugin->LoadState(WithTree(good, tree)));
  EXPECT_EQ(TreeIn(plugin->SaveState())["note"].toString(), "taken");
}

// Every thread that comes with the plug-in, JUCE's included (its message thread, its timer once the album's poll
// runs) and the album pool, shows the product and its job, not a name of the host's.
TEST_P(QuillmarkFormats, EveryThreadItBringsCarriesTheProductsName)
{
  const std::set<pid_t> before = kelvara::test::ThreadsBefore();
  auto plugin = LoadPlugin(GetParam().path);
  plugin->Activate({48000.0, 512, false});
  juce::ValueTree tree = TreeIn(plugin->SaveState());
  tree.setProperty("albumPath", "/no such folder/Album.xlsx", nullptr);
  tree.setProperty("albumSong", "Song", nullptr);
  tree.setProperty("albumTime", "1700000000000", nullptr);
  plugin->LoadState(WithTree(plugin->SaveState(), tree));
  const auto names = [&] {
    std::set<std::string> found;
    for (const pid_t thread : kelvara::test::ThreadsSince(before)) found.insert(kelvara::test::ThreadName(thread));
    return found;
  };
  std::set<std::string> expected = {"KVQuillmarkPool", "KVQuillmarkTmr"};
  if (GetParam().name == std::string("VST3")) expected.insert("KVQuillmarkMsg");
  // A thread names itself as it starts: until then it shows its maker's name.
  const auto allNamed = [&](const std::set<std::string>& found) {
    return std::includes(found.begin(), found.end(), expected.begin(), expected.end()) &&
           std::all_of(found.begin(), found.end(), [](const std::string& n) { return n.rfind("KV", 0) == 0; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!allNamed(names()) && std::chrono::steady_clock::now() < deadline) {
    plugin->FireAllTimers();  // and the descriptors the host watches for JUCE
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::set<std::string> found = names();
  for (const std::string& name : expected) {
    EXPECT_TRUE(found.count(name)) << name;
  }
  for (const std::string& name : found) {
    EXPECT_EQ(name.rfind("KV", 0), 0u) << name;
  }
  plugin->Deactivate();
}

// The format's saved state with one byte set to 0x80, then to 0xFF, at every position in turn (the VST3 state ends
// in the wrapper's own settings, whose sizes JUCE's wrapper believes): each is taken or refused whole, the host
// lives, and a state the host hears refused (VST3) leaves the note as it was. The sanitizers watch every read.
TEST_P(QuillmarkFormats, EveryDamagedByteOfTheSavedStateIsTakenOrRefusedWhole)
{
  auto plugin = LoadPlugin(GetParam().path);
  juce::ValueTree tree = TreeIn(plugin->SaveState());
  tree.setProperty("note", "kept", nullptr);
  plugin->LoadState(WithTree(plugin->SaveState(), tree));
  const std::vector<uint8_t> good = plugin->SaveState();  // with what the format's wrapper adds
  const StateFile file = DecodeStateFile(good);
  const std::vector<uint8_t>& blob = file.parts.at(0);
  for (size_t i = 0; i < blob.size(); ++i)
    for (const uint8_t value : {uint8_t(0x80), uint8_t(0xFF)}) {
      if (blob[i] == value) continue;
      StateFile damaged = file;
      damaged.parts.at(0)[i] = value;
      try {
        plugin->LoadState(EncodeStateFile(damaged));
        plugin->LoadState(good);
      } catch (const HostError&) {
        ASSERT_EQ(TreeIn(plugin->SaveState())["note"].toString(), "kept") << "byte " << i << " = " << int(value);
      }
    }
}

// Each instance's state holds the name and colour of its own track. JUCE's VST3 wrapper hands them to the plug-in on
// its own message thread when the host calls from another, so the state is asked again until they arrive (within a
// bound meant for a loaded machine).
TEST_P(QuillmarkFormats, EachStateHoldsItsOwnTracksNameAndColour)
{
  auto bass = LoadPlugin(GetParam().path), keys = LoadPlugin(GetParam().path);
  bass->SetTrackInfo("Bass", 0x3366CC);
  keys->SetTrackInfo("Keys", 0x112233);
  const auto treeNamed = [](ThrowingPlugin& plugin, const juce::String& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    juce::ValueTree tree = TreeIn(plugin.SaveState());
    while (tree["hostTrackName"].toString() != name && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      tree = TreeIn(plugin.SaveState());
    }
    return tree;
  };
  const juce::ValueTree bassTree = treeNamed(*bass, "Bass"), keysTree = treeNamed(*keys, "Keys");
  EXPECT_EQ(bassTree["hostTrackName"].toString(), "Bass");
  EXPECT_EQ(bassTree["trackColour"].toString(), "3366CC");
  EXPECT_EQ(keysTree["hostTrackName"].toString(), "Keys");
  EXPECT_EQ(keysTree["trackColour"].toString(), "112233");
}

// Two tracks of one project in a session: the project note restored into one instance is saved by the other.
TEST_P(QuillmarkFormats, TwoTracksOfOneProjectInASession)
{
  juce::ValueTree base = TreeIn(LoadPlugin(GetParam().path)->SaveState());
  const std::vector<uint8_t> template_ = LoadPlugin(GetParam().path)->SaveState();
  base.setProperty("projectId", "0123456789abcdef0123456789abcdef", nullptr);
  juce::ValueTree withNote = base.createCopy();
  withNote.setProperty("projectNote", "Tempo 92, Capo 2", nullptr);
  withNote.setProperty("projectNoteTime", "1700000000000", nullptr);

  SessionSpec spec;
  spec.frames = 4800;
  spec.tracks.push_back({.name = "Bass", .colour = 0x3366CC, .plugin = GetParam().path,
                         .state = WithTree(template_, withNote)});
  spec.tracks.push_back({.name = "Keys", .colour = 0x112233, .plugin = GetParam().path,
                         .state = WithTree(template_, base)});
  const SessionResult result = RunSession(spec);
  ASSERT_EQ(result.tracks.size(), 2u);
  ASSERT_TRUE(result.tracks[0].ok()) << result.tracks[0].error;
  ASSERT_TRUE(result.tracks[1].ok()) << result.tracks[1].error;
  const juce::ValueTree keys = TreeIn(result.tracks[1].state);
  EXPECT_EQ(keys["projectId"].toString(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(keys["projectNote"].toString(), "Tempo 92, Capo 2");
  EXPECT_EQ(keys["projectNoteTime"].toString(), "1700000000000");
}

// States a collaborator could send, naming files of the user as album tables: a document, a workbook of someone
// else's, a link to the document and a table that is not there. None is written or made; the song of a project in
// our own album, restored last, is saved as before, so once its table is new every other save has been decided.
TEST_P(QuillmarkFormats, AlbumPathsInAStateWriteOnlyOverOurOwnTable)
{
  const kelvara::test::JuceTempFolder temp;
  const juce::File thesis = temp.dir.getChildFile("thesis.docx"), budget = temp.dir.getChildFile("Budget.xlsx");
  thesis.replaceWithText("the user's own words");
  budget.replaceWithText("someone else's workbook");
  ASSERT_TRUE(thesis.createSymbolicLink(temp.dir.getChildFile("Thesis.xlsx"), true));
  const juce::File own = temp.dir.getChildFile("Album.xlsx");
  own.replaceWithText("our table, before");
  temp.dir.getChildFile(".Album.quillmark").replaceWithText(R"({"format": "kv-quillmark-album", "version": 1, "songs": []})");
  const auto listing = [&] {
    std::set<juce::String> names;
    for (const auto& entry : juce::RangedDirectoryIterator(temp.dir, false, "*", juce::File::findFilesAndDirectories))
      if (!entry.getFile().getFileName().startsWith(".Album.quillmark")) names.insert(entry.getFile().getFileName());
    return names;
  };
  const std::set<juce::String> before = listing();

  const std::vector<uint8_t> template_ = LoadPlugin(GetParam().path)->SaveState();
  const auto stateFor = [&](const char* project, const juce::File& table) {
    juce::ValueTree tree = TreeIn(template_);
    tree.setProperty("projectId", project, nullptr);
    tree.setProperty("note", "a note", nullptr);
    tree.setProperty("albumPath", table.getFullPathName(), nullptr);
    tree.setProperty("albumSong", "Song", nullptr);
    tree.setProperty("albumTime", "1700000000000", nullptr);
    tree.setProperty("albumCopy", R"({"format": "kv-quillmark-album", "version": 1, "songs": [{"id": "x", "title": "T", "time": "1"}]})", nullptr);
    return WithTree(template_, tree);
  };
  std::vector<std::unique_ptr<ThrowingPlugin>> instances;
  const std::pair<const char*, juce::File> crafted[] = {
      {"00000000000000000000000000000001", thesis},
      {"00000000000000000000000000000002", budget},
      {"00000000000000000000000000000003", temp.dir.getChildFile("Thesis.xlsx")},
      {"00000000000000000000000000000004", temp.dir.getChildFile("Neu.xlsx")},
      {"ffffffffffffffffffffffffffffffff", own},
  };
  for (const auto& [project, table] : crafted) {
    instances.push_back(LoadPlugin(GetParam().path));
    instances.back()->LoadState(stateFor(project, table));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (own.loadFileAsString() == "our table, before" && std::chrono::steady_clock::now() < deadline) {
    for (auto& instance : instances) instance->FireAllTimers();  // and the descriptors the host watches for them
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(own.loadFileAsString(), "our table, before") << "our own album is saved";
  instances.clear();
  EXPECT_EQ(thesis.loadFileAsString(), "the user's own words");
  EXPECT_EQ(budget.loadFileAsString(), "someone else's workbook");
  EXPECT_TRUE(temp.dir.getChildFile("Thesis.xlsx").isSymbolicLink());
  EXPECT_EQ(listing(), before) << "no file appears, none goes";
}

// A session with a Quillmark and a Brakkor track, saved and opened again ten times: every instance takes its state,
// is activated and plays from its first block (Quillmark passes its input through unchanged, Brakkor its input after
// its look-ahead), never a silent start.
TEST_P(QuillmarkFormats, AReopenedSessionPlaysEveryTrackFromItsFirstBlock)
{
  const std::string brakkor = GetParam().name == std::string("VST3") ? KV_BRAKKOR_VST3 : KV_BRAKKOR_CLAP;
  SessionSpec spec;
  spec.frames = 8192;
  spec.blockSize = 512;
  const AudioBuffer input = MakeSignal(ParseSignalSpec("sine:440:-12"), 2, spec.frames, spec.sampleRate);
  spec.tracks.push_back({.name = "Notes", .plugin = GetParam().path, .input = input});
  spec.tracks.push_back({.name = "Drums", .plugin = brakkor, .input = input});
  SessionResult first = RunSession(spec);
  ASSERT_TRUE(first.ok()) << first.Errors();
  spec.state = first.state;
  for (int reopening = 1; reopening <= 10; ++reopening) {
    SCOPED_TRACE("reopening " + std::to_string(reopening));
    const SessionResult result = RunSession(spec);
    ASSERT_TRUE(result.ok()) << result.Errors();
    EXPECT_EQ(LargestDifference(result.tracks[0].output, input).largest, 0.0) << "Quillmark from its first sample";
    const TrackResult& drums = result.tracks[1];
    ASSERT_LT(drums.latency, spec.frames / 2);
    // From the end of its look-ahead, block by block, against the input it delays.
    for (int64_t start = drums.latency; start + 256 <= spec.frames; start += spec.blockSize) {
      double energy = 0.0, reference = 0.0;
      for (int64_t i = start; i < start + 256; ++i) {
        energy += double(drums.output.channels[0][size_t(i)]) * drums.output.channels[0][size_t(i)];
        reference += double(input.channels[0][size_t(i - drums.latency)]) * input.channels[0][size_t(i - drums.latency)];
      }
      EXPECT_NEAR(energy / reference, 1.0, 0.1) << "Brakkor's block at frame " << start;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, QuillmarkFormats, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The bundle's module information tells hosts which saved class the plug-in replaces.
TEST(QuillmarkModuleInfo, NamesTheReplacedClass)
{
  const juce::File file(juce::String(KV_QUILLMARK_VST3) + "/Contents/Resources/moduleinfo.json");
  juce::var info;
  ASSERT_TRUE(juce::JSON::parse(file.loadFileAsString(), info).wasOk());
  EXPECT_EQ(info["Name"].toString(), "KV Quillmark");
  const juce::var compatibility = info["Compatibility"][0];
  EXPECT_EQ(compatibility["New"].toString(), "ABCDEF019182FAEB4B656C76516D726B");
  EXPECT_EQ(compatibility["Old"][0].toString(), "ABCDEF019182FAEB5672486C516C6D6B");
  EXPECT_EQ(info["Classes"][0]["Sub Categories"][1].toString(), "Tools");
}

// With its editor closed, JUCE's VST3 wrapper runs the plug-in's messages on a thread of its own: it sleeps until
// there is work (it used to look every millisecond), and it is gone once the module is unloaded.
TEST(QuillmarkVst3, MessageThreadSleepsWithTheEditorClosedAndEndsWithTheModule)
{
  const std::set<pid_t> before = kelvara::test::ThreadsBefore();
  {
    auto plugin = LoadPlugin(KV_QUILLMARK_VST3);
    plugin->Activate({48000.0, 512, false});
    const long sleeps = kelvara::test::SleepsIn300MsOnceAtRest(before, 30);  // once the first messages are run
    EXPECT_GE(sleeps, 0) << "no thread came with the plug-in";
    EXPECT_LT(sleeps, 30);
    plugin->Deactivate();
  }
  EXPECT_TRUE(kelvara::test::OnlyThreadsOf(before));
}
