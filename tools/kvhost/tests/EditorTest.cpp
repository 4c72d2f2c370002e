// Each product's editor in a top-level window of a private X server, clicked through XTest: the toggle's parameter
// changes as the host sees it, with the edit gesture recorded, the picture shows it, and the editor closes cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FerrowinLinkName.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"
#include "kit/hosting/Session.h"
#include "kvhost/Cli.h"
#include "tests/support/Picture.h"
#include "tests/support/WindowPixels.h"

namespace {

using namespace kvhost;

::testing::Environment* const gFerrowinLink =
    ::testing::AddGlobalTestEnvironment(new FerrowinLinkName("kvhost-editor"));

struct Toggle {
  const char* name;
  std::string plugin;
  int x, y;           // the toggle, in editor pixels
  const char* param;  // what it switches from its default to the next value
};
void PrintTo(const Toggle& t, std::ostream* os) { *os << t.name; }

std::vector<Toggle> Toggles()
{
  std::vector<Toggle> t;
#ifdef KV_STILTOR_VST3
  t.push_back({"StiltorVST3", KV_STILTOR_VST3, 346, 287, "Bypass"});
#endif
#ifdef KV_STILTOR_CLAP
  t.push_back({"StiltorCLAP", KV_STILTOR_CLAP, 346, 287, "Bypass"});
#endif
#ifdef KV_ORBESTIN_VST3
  t.push_back({"OrbestinVST3", KV_ORBESTIN_VST3, 335, 109, "Bypass"});
#endif
#ifdef KV_ORBESTIN_CLAP
  t.push_back({"OrbestinCLAP", KV_ORBESTIN_CLAP, 335, 109, "Bypass"});
#endif
#ifdef KV_FERROWIN_VST3
  t.push_back({"FerrowinVST3", KV_FERROWIN_VST3, 265, 120, "Mode"});
#endif
#ifdef KV_FERROWIN_CLAP
  t.push_back({"FerrowinCLAP", KV_FERROWIN_CLAP, 265, 120, "Mode"});
#endif
  return t;
}

// Pixels that differ by more than a little within a box around (x, y).
int ChangedAround(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int x, int y)
{
  return kelvara::test::ChangedPixelsAround(a, b, width, x, y, 40, 12, 8);
}

// The edit calls for one parameter, in order.
std::vector<HostRecord::Edit::Kind> EditsOf(const HostRecord& record, uint32_t id)
{
  std::vector<HostRecord::Edit::Kind> kinds;
  for (const HostRecord::Edit& e : record.edits)
    if (e.paramId == id && (kinds.empty() || e.kind != HostRecord::Edit::Kind::Perform || kinds.back() != e.kind))
      kinds.push_back(e.kind);
  return kinds;
}

void ExpectHostRulesKept(const HostedPlugin& plugin)
{
  for (const std::string& m : plugin.Record().messages) EXPECT_EQ(m.find("host rule broken"), std::string::npos) << m;
}

class EditorWindowTest : public ::testing::TestWithParam<Toggle> {};

TEST_P(EditorWindowTest, AClickOnAToggleChangesItsParameterForTheHost)
{
  KV_NEED_X_SERVER(server);
  const Toggle& t = GetParam();
  auto plugin = LoadPlugin(t.plugin);
  const int index = plugin->FindParam(t.param);
  const ParamInfo before = plugin->Params()[size_t(index)];
  std::string error;
  auto window = EditorWindow::Open(*plugin, error);
  ASSERT_TRUE(window) << error;
  ASSERT_GT(window->Width(), t.x);
  ASSERT_GT(window->Height(), t.y);
  for (int i = 0; i < 3; ++i) window->Serve();
  const std::vector<uint8_t> shown = window->Capture();

  // The editor reads the press and the release from its own connection, whenever the server delivers them: each
  // result is waited for, not a number of serves.
  ASSERT_EQ(window->SendAll({{EditorInput::Press, t.x, t.y}, {EditorInput::Release, t.x, t.y}}), "");
  using K = HostRecord::Edit::Kind;
  const std::vector<K> gesture = {K::Begin, K::Perform, K::End};
  ASSERT_TRUE(kvtest::X11TestDisplay::Until(
      [&] { return plugin->Params()[size_t(index)].value != before.value; }, [&] { window->Serve(); }))
      << t.param << " did not change";
  kvtest::X11TestDisplay::Until([&] { return EditsOf(plugin->Record(), before.id) == gesture; },
                                [&] { window->Serve(); });
  EXPECT_EQ(EditsOf(plugin->Record(), before.id), gesture);
  EXPECT_TRUE(kvtest::X11TestDisplay::Until(
      [&] { return ChangedAround(shown, window->Capture(), window->Width(), t.x, t.y) > 20; }, [&] { window->Serve(); }))
      << "the picture does not show the click";
  const std::string png = (std::filesystem::path(KV_BINARY_DIR) / (std::string("kvhost-editor-") + t.name + ".png")).string();
  EXPECT_EQ(window->WritePng(png), "");
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  std::filesystem::remove(png);

  window.reset();  // closes the editor; the instance goes on without it
  EXPECT_NE(plugin->Params()[size_t(index)].value, before.value);
  ExpectHostRulesKept(*plugin);
}

INSTANTIATE_TEST_SUITE_P(Products, EditorWindowTest, ::testing::ValuesIn(Toggles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorScript, ActionsAndMistakes)
{
  std::string error;
  const auto inputs = ParseEditorScript("click 10 20\n# note\ndrag 1 2 30 40\nwheel 5 5 -2\nkey Return\npress 3 4 3\n", error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(inputs.size(), 8u);
  EXPECT_EQ(inputs[0].kind, EditorInput::Press);
  EXPECT_EQ(inputs[1].kind, EditorInput::Release);
  EXPECT_EQ(inputs[3].kind, EditorInput::Move);
  EXPECT_EQ(inputs[3].x, 30);
  EXPECT_EQ(inputs[5].steps, -2);
  EXPECT_EQ(inputs[6].key, "Return");
  EXPECT_EQ(inputs[7].button, 3);
  for (const char* bad : {"click 1", "click a b", "press 1 2 9", "wheel 1 1 0", "jump 1 2", "move -1 5", "key"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(ParseEditorScript(std::string("move 0 0\n") + bad, error).empty());
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

#ifdef KV_ORBESTIN_VST3
TEST(EditorCommand, ClicksTakesThePictureAndListsWhatChanged)
{
  KV_NEED_X_SERVER(server);
  const std::filesystem::path dir = std::filesystem::path(KV_BINARY_DIR) / ("kvhost-editor-cli." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "click.txt") << "# the bypass button\nclick 335 109\n";
  std::ostringstream out, err;
  const int code = RunCli({"editor", KV_ORBESTIN_VST3, "--script", (dir / "click.txt").string(), "--shot",
                           (dir / "shot.png").string()},
                          out, err);
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_NE(out.str().find("editor 900 x 522, 2 action(s)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("changed Bypass: off -> on"), std::string::npos) << out.str();
  EXPECT_GT(std::filesystem::file_size(dir / "shot.png"), 1000u);

  std::ofstream(dir / "bad.txt") << "click 335\n";
  std::ostringstream out2, err2;
  EXPECT_EQ(RunCli({"editor", KV_ORBESTIN_VST3, "--script", (dir / "bad.txt").string()}, out2, err2), 1);
  EXPECT_NE(err2.str().find("line 1: not an editor action"), std::string::npos) << err2.str();
  std::filesystem::remove_all(dir);
}
#endif

#ifdef KV_STILTOR_VST3
// The editor opens on an instance set up as the command line says: active at --rate, the --state and --set values in
// (Stiltor's editor shows the rate and the delay). The same values from a state file give the same picture.
TEST(EditorCommand, OpensAtTheRateWithTheStateAndValuesSet)
{
  KV_NEED_X_SERVER(server);
  const std::filesystem::path dir = std::filesystem::path(KV_BINARY_DIR) / ("kvhost-editor-set." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto shot = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> args = {"editor", KV_STILTOR_VST3, "--shot", (dir / name).string()};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, out, err), 0) << err.str();
    return kelvara::test::LoadPicture(dir / name);
  };
  const kelvara::test::Picture plain = shot("plain.png", {});
  const kelvara::test::Picture set = shot("set.png", {"--rate", "96000", "--set", "Left delay=120"});
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"state", "save", KV_STILTOR_VST3, (dir / "delay.kvstate").string(), "--set", "Left delay=120"}, out,
                   err),
            0)
    << err.str();
  const kelvara::test::Picture restored = shot("restored.png", {"--rate", "96000", "--state", (dir / "delay.kvstate").string()});
  ASSERT_TRUE(plain.Loaded() && set.Loaded() && restored.Loaded());
  EXPECT_GT(kelvara::test::WorstChannelDifference(plain, set), 100) << "the default picture";
  EXPECT_LE(kelvara::test::WorstChannelDifference(set, restored), 1);
  std::filesystem::remove_all(dir);
}
#endif

#if defined(KV_ORBESTIN_VST3) && defined(KV_ORBESTIN_CLAP)
// An editor open while its session renders: the session's blocks serve its frames and events, and the click reaches
// the processor at the next block: the bypassed track then plays its input unchanged.
class EditorInSession : public ::testing::TestWithParam<Toggle> {};

TEST_P(EditorInSession, AClickWhileTheSessionRendersReachesTheAudio)
{
  KV_NEED_X_SERVER(server);
  const int64_t frames = 24000;  // each 33 ms of it draws a frame of the editor
  SessionSpec spec;
  spec.frames = frames;
  AudioBuffer input(2, frames, 48000.0);
  for (int64_t i = 0; i < frames; ++i) {
    input.channels[0][size_t(i)] = float((i % 97) - 48) / 100.0f;
    input.channels[1][size_t(i)] = 0.0f;
  }
  spec.tracks = {{.name = "Orbestin", .plugin = GetParam().plugin, .input = input,
                  .changes = {{"Stereo width", 200.0, 0}}}};
  Session session(spec);
  ASSERT_EQ(session.TrackError(0), "");
  HostedPlugin& plugin = *session.Plugin(0);
  const int bypass = plugin.FindParam("Bypass").value;
  std::string error;
  auto window = EditorWindow::Open(plugin, error);
  ASSERT_TRUE(window) << error;
  session.Render(4800);
  ASSERT_EQ(window->SendAll({{EditorInput::Press, 335, 109}, {EditorInput::Release, 335, 109}}), "");
  ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return plugin.Params()[size_t(bypass)].value == 1.0; },
                                            [&] {
                                              session.Render(480);
                                              window->Serve(false);
                                            }));
  session.Render(9600);
  const int64_t clickedBy = session.RenderedFrames() - 4800;
  session.Render();
  window.reset();
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
  using K = HostRecord::Edit::Kind;
  EXPECT_EQ(EditsOf(result.tracks[0].record, uint32_t(bypass)), (std::vector<K>{K::Begin, K::Perform, K::End}));
  const AudioBuffer& out = result.tracks[0].output;
  EXPECT_NE(out.channels[1][100], 0.0f);  // widened before the click
  for (int64_t f = clickedBy; f < frames; ++f) ASSERT_EQ(out.channels[1][size_t(f)], 0.0f) << f;  // bypassed after
  for (const std::string& m : result.tracks[0].record.messages)
    EXPECT_EQ(m.find("host rule broken"), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorInSession,
                         ::testing::Values(Toggle{"VST3", KV_ORBESTIN_VST3, 335, 109, "Bypass"},
                                           Toggle{"CLAP", KV_ORBESTIN_CLAP, 335, 109, "Bypass"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
