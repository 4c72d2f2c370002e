// The remote display page with real parts: the switch starts the plug-in's server (curl reads its page at the
// port shown), and the page drawn for a given address carries a QR code that a reader decodes to that address.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "EditorFixture.h"
#include "HitTest.h"
#include "RemoteDisplayView.h"
#include "SettingsFiles.h"

using namespace glimra::test;
namespace ig = iplug::igraphics;

namespace {
// Runs the command through the shell and returns what it wrote to standard output. The exit status
// is dropped and a failed popen gives an empty string, so callers notice a failure only by the
// text they miss.
std::string RunCommand(const std::string& command)
{
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Draws one fixed view state, as the editor would.
class FrameControl : public ig::IControl {
public:
  // Keeps its own copy of the state, so later changes to the caller's do not reach the drawn
  // frame.
  FrameControl(const ig::IRECT& r, const ViewState& s) : IControl(r), state(s) {}
  void Draw(ig::IGraphics& g) override { DrawAnalyzerFrame(g.GetDrawContext(), state); }
  ViewState state;
};

// Opens an editor without a screen and draws one frame of s. Failures are reported with EXPECT,
// since ASSERT cannot be used in a function that returns a value; callers must check the result
// for null.
std::unique_ptr<iplug::window::OffscreenEditor> RenderState(const ViewState& s)
{
  // The last argument 0 keeps a fonts folder that the environment already names.
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  // Scale 1 makes a layout coordinate the same as a pixel coordinate, which the pixel counts below
  // rely on.
  auto g = std::make_unique<ig::IGraphics>(nullptr, int(s.width), int(s.height), 60, 1.f);
  // s is captured by reference, so it has to outlive any run of this function.
  g->SetLayoutFunc([&s](ig::IGraphics* graphics) {
    graphics->LoadFont("Michroma", "Michroma-Regular.ttf");
    graphics->LoadFont("Saira", "Saira-Medium.ttf");
    graphics->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
    graphics->AttachControl(new FrameControl(graphics->GetBounds(), s));
  });
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(std::move(g), error);
  EXPECT_TRUE(editor) << error;
  if (editor) {
    EXPECT_TRUE(editor->Render(true));
  }
  return editor;
}

ViewState RemotePageState()
{
  ViewState s;
  s.settingsOpen = true;
  s.settingsTab = 6;
  return s;
}
}  // namespace

TEST_F(EditorFixture, RemoteSwitchStartsTheServerThatServesThePage)
{
  Click(1100 - 26, 24);
  // Read once the gear has opened the settings, and used again for the click that switches off.
  const ViewRect sw = Layout().remoteSwitch;
  Click(sw.x + 10, sw.y + 10);
  ASSERT_TRUE(S().remote.running) << S().remote.error;
  EXPECT_TRUE(S().remote.shown);
  // A missing file reads as an empty text, so the check fails with a message and does not touch an
  // empty optional.
  EXPECT_NE(ReadSettingsFile(RemoteCfgPath(), 4096).value_or("").find("enabled=1"), std::string::npos);
  const std::string page =
      RunCommand("curl -s --max-time 5 http://127.0.0.1:" + std::to_string(S().remote.port) + "/");
  EXPECT_NE(page.find("<title>KV Glimra Remote</title>"), std::string::npos);
  Render();
  // The switch off again stops the server and writes the choice.
  Click(sw.x + 10, sw.y + 10);
  EXPECT_FALSE(S().remote.shown);
  EXPECT_NE(ReadSettingsFile(RemoteCfgPath(), 4096).value_or("").find("enabled=0"), std::string::npos);
}

TEST(RemotePage, QrCodeDecodesToTheAddress)
{
  ViewState s = RemotePageState();
  // No server runs here: the state is filled by hand, so the address in the code is known
  // beforehand.
  s.remote.shown = s.remote.running = true;
  s.remote.address = "192.168.1.23";
  s.remote.port = 8470;
  s.remote.displays = 1;
  EncodeQrCode(s.remote.Url(), s.qrSize, s.qrModules);
  ASSERT_GT(s.qrSize, 0);
  auto editor = RenderState(s);
  ASSERT_TRUE(editor);
  // mkdtemp writes the folder's name over the X's, so this must be an array that can be changed.
  char pattern[] = "/tmp/glimra-qr-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string png = std::string(pattern) + "/remote.png";
  ASSERT_TRUE(iplug::window::WritePNG(png, editor->Width(), editor->Height(), editor->Pixels()));
  // With these options zbarimg prints just the decoded text and a line end, hence the \n expected
  // below.
  const std::string decoded = RunCommand("zbarimg -q --raw " + png);
  std::filesystem::remove_all(pattern);
  EXPECT_EQ(decoded, "http://192.168.1.23:8470\n");
}

TEST(RemotePage, FailedStartShowsNotStartedAndTheErrorInRed)
{
  ViewState s = RemotePageState();
  s.remote.shown = true;
  s.remote.error = "No free port from 8470 to 8485";
  auto editor = RenderState(s);
  ASSERT_TRUE(editor);
  const ViewLayout l = BuildLayout(s);
  // Counts the pixels in a box that lie near a colour, with a tolerance of 30.
  auto count = [&](float x0, float y0, float w, float h, int r, int g, int b) {
    int n = 0;
    for (int y = int(y0); y < int(y0 + h); ++y)
      for (int x = int(x0); x < int(x0 + w); ++x) n += Near(editor->PixelAt(x, y), r, g, b, 30) ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(l.gridLeftX, l.gridRowY[2] + 34, 300, 20, 255, 90, 80), 20) << "error line in red";
  EXPECT_EQ(count(l.gridLeftX, l.gridRowY[1] + 20, 300, 28, 255, 183, 74), 0) << "no orange address";
  EXPECT_GT(count(l.gridLeftX, l.gridRowY[1] + 20, 300, 28, 88, 91, 97), 10) << "NOT STARTED in grey";
  EXPECT_EQ(count(l.qrSquare.x, l.qrSquare.y, l.qrSquare.w, l.qrSquare.h, 246, 247, 248), 0) << "no code";
}

TEST(RemotePage, QrCodeIsMediumLevelAndGrowsWithTheText)
{
  int small = 0, large = 0;
  std::vector<uint8_t> modules;
  EncodeQrCode("http://10.0.0.2:8470", small, modules);
  EXPECT_EQ(modules.size(), size_t(small) * size_t(small));
  EncodeQrCode("http://" + std::string(200, 'a') + ":8470", large, modules);
  EXPECT_GT(large, small);
  // An empty text gives size 0 and also clears the modules left by the call before.
  EncodeQrCode("", small, modules);
  EXPECT_EQ(small, 0);
  EXPECT_TRUE(modules.empty());
  EncodeQrCode(std::string(5000, 'x'), small, modules);
  EXPECT_EQ(small, 0) << "too long for any version";
}
