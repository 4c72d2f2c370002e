// The program "KV Glimra" started with "--screenshot" under a virtual X display: it restores its saved session, saves
// its editor as a PNG and ends by itself. The picture is kvshot's picture of the same state, but for the program's
// own audio input button and banner (kvshot has no audio device host).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SpectrumAnalyzer.h"
#include "TestProcesses.h"
#include "ViewLayout.h"
#include "tests/support/Picture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::shell::ChildProcess;
using kvtest::shell::VirtualDisplay;
using kelvara::test::ChannelDifference;
using kelvara::test::LoadPicture;
using kelvara::test::Picture;

TEST(GlimraProgramScreenshot, SavesTheRestoredEditorAndEnds)
{
  const kvtest::shell::ProgramFolders folders("glimra-screenshot-" + std::to_string(::getpid()), KV_FONTS_DIR);
  const fs::path& root = folders.root;
  const fs::path settings = root / "config" / "Kelvara Audio" / "KV Glimra";
  fs::create_directories(settings);
  // A session with LEVEL and LOUDNESS side by side, made by the plug-in class itself.
  const std::string layoutText = "T:H(3@0.4000,1@0.6000);max=-1";
  const fs::path session = settings / "standalone-session.dat";
  {
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    ModuleLayout layout;
    ASSERT_TRUE(ModuleLayout::Parse(layoutText, layout));
    plug->SetLayout(layout);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    std::ofstream(session, std::ios::binary).write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }

  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  const std::vector<std::string> env = folders.Env();
  const fs::path shot = root / "shot.png", reference = root / "reference.png";
  ChildProcess program({GLIMRA_PROGRAM, "--screenshot", shot.string()}, env);
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.Wait(60000), 0) << "the program ends by itself";
  ChildProcess kvshot({KV_KVSHOT_GLIMRA, "--program", "--state", session.string(), "-o", reference.string()}, env);
  ASSERT_EQ(kvshot.Wait(60000), 0);

  const Picture a = LoadPicture(shot), b = LoadPicture(reference);
  ASSERT_EQ(a.width, 1100);
  ASSERT_EQ(a.height, 640);
  ASSERT_EQ(b.width, a.width);
  ASSERT_EQ(b.height, a.height);
  // The program's audio items: the input button and the banner of a stream that is not running.
  ViewState s;
  ASSERT_TRUE(ModuleLayout::Parse(layoutText, s.layout));
  s.audio.hasHost = true;
  const ViewLayout l = BuildLayout(s);
  ASSERT_GT(l.statusBox.w, 0);
  // With the edges and the glow around them.
  auto near = [](const ViewRect& r, int x, int y) {
    return ViewRect{r.x - 8, r.y - 8, r.w + 16, r.h + 16}.Contains(float(x), float(y));
  };
  auto audioItem = [&](int x, int y) { return near(l.audioPill, x, y) || near(l.statusBox, x, y); };
  int worst = 0, bannerDifferent = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const int d = ChannelDifference(a, b, x, y);
      if (audioItem(x, y)) bannerDifferent += d > 40 ? 1 : 0;
      else worst = std::max(worst, d);
    }
  EXPECT_LE(worst, 1) << "the restored modules, header and footer as kvshot draws them";
  EXPECT_GT(bannerDifferent, 100) << "the program shows its audio banner";
}

}  // namespace
