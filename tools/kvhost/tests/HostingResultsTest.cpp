// The hosting layer's own calls report failures as results with a clear text and never throw: a broken plug-in
// file, a refused activation and a state the instance cannot take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/hosting/PluginLoader.h"
#include "kit/hosting/StateFile.h"
#include "kvhost/TestFormat.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kvhost;
namespace fs = std::filesystem;

// An empty `part` is found in every text, so a case table that uses this helper must give a real
// piece of the expected message.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BrokenFiles : public ::testing::Test {
protected:
  // Writes `inside` below the test folder and gives the path of `file` there.
  std::string Write(const std::string& file, const std::string& inside, const std::string& bytes)
  {
    // With `inside` empty, `file` is a plain file. Otherwise `file` becomes a folder and the bytes
    // go below it: "Hollow.vst3" with "Contents/Resources/x" gives a bundle folder that holds one
    // empty resource.
    const fs::path path = inside.empty() ? mDir / file : mDir / file / inside;
    // An ofstream makes no folders, so without this the nested cases would write nothing and fail
    // for another reason than the one tested.
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before the path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return (mDir / file).string();
  }
  kelvara::test::TempFolder mFolder{"kv-hosting-results"};
  // Initialized from mFolder, so it must stay declared after it: members are built in the order of
  // declaration.
  const fs::path mDir = mFolder.Path();
};

TEST_F(BrokenFiles, GiveTheirReasonWithoutAnInstance)
{
  struct Case {
    std::string path;
    const char* text;
  };
  // The rows are written to disk while this array is built, before the first load. Missing.clap is
  // the exception and only gets a path. The ELF literal is split because E is a hex digit and
  // would otherwise be read as part of the \x7F escape.
  const Case cases[] = {
      {Write("Garbage.clap", "", std::string(4096, '\xA5')), "cannot load"},
      {Write("Empty.clap", "", ""), "cannot load"},
      {Write("Flat.vst3", "", "a shared object in name only"), "cannot load"},
      {Write("Hollow.vst3", "Contents/Resources/x", ""), "not a VST3 bundle"},
      {Write("Broken.vst3", "Contents/x86_64-linux/Broken.so", "\x7F" "ELF cut short"), "cannot load"},
      {Write("notes.txt", "", "hello"), "not a plug-in"},
      {(mDir / "Missing.clap").string(), "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LoadResult loaded;
    ASSERT_NO_THROW(loaded = TryLoadPlugin(c.path));
    EXPECT_EQ(loaded.plugin, nullptr);
    EXPECT_TRUE(Contains(loaded.error, c.text)) << loaded.error;
    Result<std::vector<PluginInfo>> listed;
    ASSERT_NO_THROW(listed = TryListPlugins(c.path));
    EXPECT_TRUE(listed.value.empty());
    // Listing and loading must give the same text for the same file, so a caller can show either
    // one.
    EXPECT_EQ(listed.error, loaded.error);
  }
  // Here the file itself is fine and only the id is unknown, so the message has to name the id.
  const LoadResult unknown = TryLoadPlugin(KV_MISBEHAVING_CLAP, "kv.misbehaving.nobody");
  EXPECT_EQ(unknown.plugin, nullptr);
  EXPECT_TRUE(Contains(unknown.error, "no plug-in with id kv.misbehaving.nobody")) << unknown.error;
}

TEST(HostingResults, ARefusedActivationIsATextAndTheInstanceStaysUsable)
{
  LoadResult loaded = TryLoadPlugin(KV_MISBEHAVING_CLAP, "kv.misbehaving.refuses-activation");
  ASSERT_NE(loaded.plugin, nullptr) << loaded.error;
  HostedPlugin& plugin = *loaded.plugin;

  std::string error;
  ASSERT_NO_THROW(error = plugin.Activate({48000.0, 512, false}));
  EXPECT_EQ(error, "Refuses activation failed to activate");
  // A refused activation must not leave the instance marked active, since the calls below depend
  // on that state.
  EXPECT_FALSE(plugin.IsActive());
  // Calls that activate briefly, and a render that needs activation, say why they could not.
  EXPECT_EQ(plugin.Latency().error, "Refuses activation failed to activate");
  EXPECT_EQ(plugin.Tail().error, "Refuses activation failed to activate");
  // The plug-in is still inactive here. Render gives an error and a buffer of zero frames, not the
  // 64 frames it was handed.
  const Result<AudioBuffer> rendered = plugin.Render(AudioBuffer(2, 64, 48000.0), {});
  EXPECT_EQ(rendered.error, "render needs an activated plug-in");
  EXPECT_EQ(rendered.value.NumFrames(), 0);
  // A setup no plug-in could take is refused before the plug-in sees it.
  EXPECT_TRUE(Contains(plugin.Activate({10.0, 512, false}), "sample rate")) << plugin.Activate({10.0, 512, false});
  EXPECT_TRUE(Contains(plugin.FindParam("Volume").error, "no parameter 'Volume'"));
  // The value beside a lookup error is -1, which can't be mistaken for a parameter index, as 0
  // could.
  EXPECT_EQ(plugin.FindParam("Volume").value, -1);
  EXPECT_EQ(plugin.FireAllTimers(), "");

  // The one that behaves activates and renders through the same calls.
  LoadResult good = TryLoadPlugin(KV_MISBEHAVING_CLAP, "kv.misbehaving.good");
  ASSERT_NE(good.plugin, nullptr) << good.error;
  EXPECT_EQ(good.plugin->Activate({48000.0, 512, false}), "");
  const Result<AudioBuffer> played = good.plugin->Render(AudioBuffer(2, 64, 48000.0), {});
  EXPECT_TRUE(played.ok()) << played.error;
  EXPECT_EQ(played.value.NumFrames(), 64);
}

class FailingStateLoad : public ::testing::TestWithParam<Format> {};

TEST_P(FailingStateLoad, NamesTheFaultAndKeepsTheInstanceAsItWas)
{
  LoadResult loaded = TryLoadPlugin(GetParam().path);
  ASSERT_NE(loaded.plugin, nullptr) << loaded.error;
  HostedPlugin& plugin = *loaded.plugin;
  const Result<std::vector<uint8_t>> saved = plugin.SaveState();
  ASSERT_TRUE(saved.ok()) << saved.error;
  // These bytes are the reference: every failed load below is followed by a new save that must
  // equal them.
  const std::vector<uint8_t>& good = saved.value;
  const StateFile file = TryDecodeStateFile(good).value;

  StateFile foreign = file;
  // Only the format tag is swapped and the parts stay intact, so the mismatch of format is the
  // single reason to refuse.
  foreign.format = file.format == PluginFormat::Vst3 ? PluginFormat::Clap : PluginFormat::Vst3;
  StateFile refused = file;
  // The part grows by 16 bytes and is filled with one value. The file around it is encoded
  // properly, so the refusal has to come from the plug-in and not from the decoder.
  refused.parts[0].assign(refused.parts[0].size() + 16, 0xA5);
  StateFile fewer = file;
  fewer.parts.pop_back();
  // The number of parts must be wrong for either format. Two parts become one by the pop; a single
  // part would become none, so two short ones take its place.
  if (fewer.parts.empty()) fewer.parts = {{1}, {2}};

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {"no state file", {'n', 'o', 'p', 'e'}, "not a kvhost state file"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "damaged state file"},
      {"another format", EncodeStateFile(foreign), "the state belongs to"},
      {"parts of another format", EncodeStateFile(fewer), "damaged state file"},
      {"refused by the plug-in", EncodeStateFile(refused), "refused the state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_NO_THROW(error = plugin.LoadState(c.bytes));
    EXPECT_TRUE(Contains(error, c.text)) << error;
    // Compared after each case and not just at the end, so a load that changed the instance is
    // reported under its own trace.
    EXPECT_EQ(plugin.SaveState().value, good);
  }
  // After all the refusals the same instance still takes its own state, and an empty text means
  // success.
  EXPECT_EQ(plugin.LoadState(good), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, FailingStateLoad,
                         ::testing::Values(Format{"VST3", KV_KVHOST_FIXTURE_VST3}, Format{"CLAP", KV_KVHOST_FIXTURE_CLAP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
