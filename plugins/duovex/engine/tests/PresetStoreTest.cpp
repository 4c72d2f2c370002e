// The preset store around the compare engine: banks, the state text with its preset line, preset files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "CompareEngine.h"
#include "PresetStore.h"

namespace {

namespace fs = std::filesystem;
using kelvara::ListeningFilterSettings;
using kelvara::PresetState;

class PresetStoreTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("duovex-store-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "versions");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Touch(const fs::path& p)
  {
    std::ofstream(p) << "x";
    return p.string();
  }

  fs::path dir;
  kelvara::Player player;
  kelvara::CompareEngine engine{player};
  kelvara::PresetStore store{engine};
};

std::vector<std::string> Names(const std::vector<kelvara::Bank>& banks)
{
  std::vector<std::string> names;
  for (const auto& b : banks) names.push_back(b.name);
  return names;
}

TEST_F(PresetStoreTest, BankInfoDecidesTheBanks)
{
  ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\nactivebank=-1\n"));
  EXPECT_TRUE(store.Banks().empty());
  EXPECT_EQ(store.AddBank(""), 0);
  EXPECT_EQ(Names(store.Banks()), std::vector<std::string>{"Bank A"});

  ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\n"));
  EXPECT_EQ(Names(store.Banks()), (std::vector<std::string>{"Bank A", "Bank B", "Bank C", "Bank D"}));
  store.RemoveBank(1);
  EXPECT_EQ(store.AddBank(""), 3);
  EXPECT_EQ(store.Banks()[3].name, "Bank D");
  for (int i = 0; i < 4; ++i) EXPECT_GE(store.AddBank("x"), 0);
  EXPECT_EQ(store.AddBank("ninth"), -1);
  store.RenameBank(0, "");
  store.RenameBank(-1, "y");
  store.RemoveBank(-1);
  EXPECT_EQ(store.Banks()[0].name, "Bank A");
}

TEST_F(PresetStoreTest, BankSwitchParksAndRestoresTheList)
{
  const std::string a = Touch(dir / "a.wav"), b = Touch(dir / "b.wav"), c = Touch(dir / "c.wav");
  Touch(dir / "versions" / "v.wav");
  ASSERT_TRUE(engine.SetVersionFolder(dir / "versions"));
  ASSERT_TRUE(engine.AddFile(a));
  engine.selectedPath = a;

  store.SelectBank(2);
  EXPECT_TRUE(engine.versionFolder.empty());
  EXPECT_TRUE(engine.addedFiles.empty());
  ASSERT_TRUE(engine.AddFile(b));
  ASSERT_TRUE(engine.AddFile(c));
  const std::string saved = store.StateText();

  kelvara::CompareEngine engine2{player};
  kelvara::PresetStore store2(engine2);
  ASSERT_TRUE(store2.ApplyStateText(saved));
  EXPECT_EQ(store2.ActiveBank(), 2);
  EXPECT_EQ(engine2.addedFiles, (std::vector<fs::path>{b, c}));
  EXPECT_TRUE(engine2.versionFolder.empty());
  store2.SelectBank(2);  // the active one: nothing at all
  EXPECT_EQ(engine2.addedFiles.size(), 2u);
  store2.SelectBank(-1);
  EXPECT_EQ(engine2.versionFolder, dir / "versions");
  EXPECT_EQ(engine2.addedFiles, std::vector<fs::path>{a});
  EXPECT_EQ(store2.Banks()[2].files, (std::vector<std::string>{b, c}));
}

// The name waits while its file is prepared and selects it once ready; a name no row can take is dropped once the
// worker is idle.
TEST_F(PresetStoreTest, PendingSelectionFollowsTheFileName)
{
  const std::string a = (dir / "a.wav").string();
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 \"" + a + "\" synth 1 sine 440 2>/dev/null").c_str()), 0);
  engine.liveInput = true;  // no reference needed
  ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\nb=/elsewhere/a.wav\nfile=" + a + "\n"));
  EXPECT_TRUE(engine.selectedPath.empty());
  while (engine.PendingJobCount() > 0 || engine.rows.at(0).status == 0) {
    EXPECT_FALSE(engine.SelectPendingName(store.PendingSelection()));
    EXPECT_FALSE(store.PendingSelection().empty());
    engine.PollReplies();
    std::this_thread::yield();
  }
  EXPECT_TRUE(engine.SelectPendingName(store.PendingSelection()));
  EXPECT_EQ(engine.selectedPath, a);
  EXPECT_EQ(engine.selected, 0);
  EXPECT_TRUE(store.PendingSelection().empty());

  store.PendingSelection() = "nowhere.wav";
  EXPECT_FALSE(engine.SelectPendingName(store.PendingSelection()));
  EXPECT_TRUE(store.PendingSelection().empty());
}

TEST_F(PresetStoreTest, StateTextCarriesTheCurrentPreset)
{
  const std::string text = store.StateText();
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text.substr(text.size() - 9), "\npreset=\n");

  ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\npreset=/p/Mix 1.dvpreset\r\n\r\n"));
  EXPECT_EQ(store.CurrentPreset(), "/p/Mix 1.dvpreset");
  EXPECT_EQ(store.CurrentPresetName(), "Mix 1");
  EXPECT_FALSE(store.ApplyStateText("garbage\npreset=/other"));
  EXPECT_EQ(store.CurrentPreset(), "/p/Mix 1.dvpreset");
  ASSERT_TRUE(store.ApplyStateText(text));
  EXPECT_EQ(store.CurrentPresetName(), "Kein Preset");
}

TEST_F(PresetStoreTest, ApplyRoundsTrimsAndKeepsOtherOffsets)
{
  engine.offsetMap["old.wav"] = 2.0;
  engine.trimMap["old.wav"] = 3.0;
  ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\ntrim=12.04 -30\nfiletrim=0.04|x.wav\n"
                                   "filetrim=0.05|y.wav\noffset=1.5|new.wav\n"));
  EXPECT_EQ(engine.trimA, 12.0);
  EXPECT_EQ(engine.trimB, -12.0);
  EXPECT_EQ(engine.trimMap, (std::map<std::string, double>{{"y.wav", 0.1}}));
  EXPECT_EQ(engine.offsetMap, (std::map<std::string, double>{{"new.wav", 1.5}, {"old.wav", 2.0}}));
  EXPECT_EQ(engine.filter, kelvara::ListeningFilterSettings{});
}

// A state's offset of 1e300 s would saturate to the largest sample position and overflow the player's sums:
// every way in holds offsets within an hour, and one that is not a number is left out.
TEST_F(PresetStoreTest, OffsetsAreHeldWithinAnHourOnEveryWayIn)
{
  const std::string far = Touch(dir / "versions" / "far.wav");
  PresetState state;
  state.versionFiles = {far};
  state.offsets = {{far, 1e300}, {"back.wav", -1e300}, {"nan.wav", std::nan("")}};
  store.ApplyState(state);
  EXPECT_EQ(engine.offsetMap, (std::map<std::string, double>{{far, 3600.0}, {"back.wav", -3600.0}}));
  ASSERT_EQ(engine.rows.size(), 1u);
  EXPECT_EQ(engine.SourceOffset(0), 3600.0);

  engine.SetSourceOffset(0, -1e300);
  EXPECT_EQ(engine.SourceOffset(0), -3600.0);
  engine.SetSourceOffset(0, std::nan(""));
  EXPECT_EQ(engine.SourceOffset(0), -3600.0);

  ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\nfile=" + far + "\noffset=1e300|" + far + "\n"));
  EXPECT_EQ(engine.SourceOffset(0), 3600.0);
  EXPECT_EQ(engine.SecondsToSamples(engine.SourceOffset(0)), 3600 * 48000);
}

TEST_F(PresetStoreTest, PresetFilesGetTheExtensionAndReplaceWhole)
{
  struct Case {
    const char* name;
    const char* written;
  } cases[] = {{"Mix", "Mix.dvpreset"}, {"Mix.DVPRESET", "Mix.DVPRESET"}, {"Mix.txt", "Mix.txt.dvpreset"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(store.SavePresetAs(dir / "sub" / c.name)) << c.name;
    EXPECT_EQ(store.CurrentPreset(), dir / "sub" / c.written);
    EXPECT_TRUE(fs::is_regular_file(dir / "sub" / c.written));
  }
  for (const auto& e : fs::directory_iterator(dir / "sub")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();

  engine.trimA = 3;
  ASSERT_TRUE(store.SavePresetAs(dir / "sub" / "Mix"));
  engine.trimA = 0;
  ASSERT_TRUE(store.LoadPreset(dir / "sub" / "Mix.dvpreset"));
  EXPECT_EQ(engine.trimA, 3.0);

  const fs::path pipe = dir / "pipe.dvpreset";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(store.LoadPreset(pipe));  // would block the reader
  EXPECT_FALSE(store.LoadPreset(dir / "missing.dvpreset"));
  EXPECT_EQ(store.CurrentPreset(), dir / "sub" / "Mix.dvpreset");
}

// A link where a preset is saved, or where its temporary file would go, is replaced as a name: the file it points to
// keeps its bytes.
TEST_F(PresetStoreTest, SavingOverALinkLeavesItsTargetAlone)
{
  const fs::path mine = dir / "thesis.docx";
  std::ofstream(mine) << "my thesis";
  fs::create_symlink(mine, dir / "Mix.dvpreset");
  fs::create_symlink(mine, dir / "Mix.dvpreset.tmp");
  ASSERT_TRUE(store.SavePresetAs(dir / "Mix.dvpreset"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "Mix.dvpreset")));
  std::ifstream in(mine);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my thesis");
}

// The preset a restored state names is shown and saved back with the state, but nothing is ever written to it, nor
// created in its place: "Speichern" is refused, and "Als mein Default speichern" saves into the user's own preset
// folder. A preset the user loads here may be saved again.
TEST_F(PresetStoreTest, AStatesPresetPathIsNeverWrittenTo)
{
  kelvara::Settings settings;
  settings.presetDir = dir / "Presets";
  store.UseSettings(settings, dir / "settings.txt");
  std::ofstream(dir / "thesis.docx") << "my thesis";
  std::ofstream(dir / "mine.dvpreset") << "kelvara-duovex-preset 1\ntrim=-3 0\n";
  fs::create_symlink(dir / "thesis.docx", dir / "link.dvpreset");
  auto contents = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> before = listing();
  for (const fs::path& named : {dir / "thesis.docx", dir / "mine.dvpreset", dir / "link.dvpreset", dir / "new.dvpreset",
                                dir / "versions"}) {
    ASSERT_TRUE(store.ApplyStateText("kelvara-duovex-preset 1\npreset=" + named.string() + "\n"));
    EXPECT_EQ(store.CurrentPreset(), named);
    EXPECT_NE(store.StateText().find("\npreset=" + named.string() + "\n"), std::string::npos);
    EXPECT_FALSE(store.CanSaveToCurrentPreset()) << named;
    EXPECT_FALSE(store.SaveToCurrentPreset()) << named;
    EXPECT_TRUE(store.SaveAsMyDefault()) << named;
    EXPECT_EQ(store.GetSettings().defaultPreset, dir / "Presets" / "Mein Default.dvpreset");
  }
  EXPECT_EQ(contents(dir / "thesis.docx"), "my thesis");
  EXPECT_EQ(contents(dir / "mine.dvpreset"), "kelvara-duovex-preset 1\ntrim=-3 0\n");
  std::set<std::string> expected = before;
  expected.insert({"Presets", "settings.txt"});
  EXPECT_EQ(listing(), expected);

  ASSERT_TRUE(store.LoadPreset(dir / "mine.dvpreset"));
  EXPECT_TRUE(store.SaveToCurrentPreset());
  EXPECT_NE(contents(dir / "mine.dvpreset").find("\ntrim=-3 0\n"), std::string::npos);
}

// Every file a user names is read only when it is a regular file of a sane size: a FIFO would block the
// user-interface thread for ever, a device or a huge file would fill the memory. A valid text grown past its reader's
// limit (a sparse file) is refused like the rest.
TEST_F(PresetStoreTest, UserNamedFilesAreReadOnlyWhenRegularAndOfASaneSize)
{
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto grown = [&](const char* name, const std::string& text, uintmax_t size) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    fs::resize_file(p, size);
    return p;
  };
  const fs::path preset = grown("big.dvpreset", "kelvara-duovex-preset 1\ntrim=-5 0\n", kelvara::kMaxPresetBytes + 1);
  const fs::path filter =
      grown("big.dvfilter", "kelvara-duovex-filter 1\n3 -1 24 500 60 200 500 2000 6000\n", 64 * 1024 + 1);
  const fs::path settings = grown("settings.txt", "theme=3\n", 64 * 1024 + 1);
  const ListeningFilterSettings before = engine.filter;
  for (const fs::path& p : {fifo, dir / "versions", fs::path("/dev/zero"), dir / "missing"}) {
    EXPECT_FALSE(store.LoadPreset(p)) << p;
    EXPECT_FALSE(store.LoadFilterPreset(p)) << p;
    EXPECT_EQ(kelvara::Settings::Load(p).theme, 0) << p;
  }
  EXPECT_FALSE(store.LoadPreset(preset));
  EXPECT_FALSE(store.LoadFilterPreset(filter));
  EXPECT_EQ(kelvara::Settings::Load(settings).theme, 0);
  EXPECT_EQ(engine.trimA, 0.0);
  EXPECT_EQ(engine.filter, before);

  fs::resize_file(preset, 34);  // cut back to their texts, each is read
  fs::resize_file(filter, 57);
  fs::resize_file(settings, 8);
  EXPECT_TRUE(store.LoadPreset(preset));
  EXPECT_EQ(engine.trimA, -5.0);
  EXPECT_TRUE(store.LoadFilterPreset(filter));
  EXPECT_EQ(engine.filter.mode, 3);
  EXPECT_EQ(kelvara::Settings::Load(settings).theme, 3);
}

}  // namespace
