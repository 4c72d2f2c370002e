// A product's built editors on a HiDPI screen, in each format it is built in: the host asks for scale 2 (CLAP
// set_scale, VST3 setContentScaleFactor) or the desktop says Xft.dpi 192 and the host says nothing. The editor then
// reports twice its size, fills its window and draws what the product's own editor draws offscreen at the screen
// scale 2: texts and lines at the screen's pixels, not a picture at 1 scaled up. Built once per product: its library
// brings the plug-in class the reference is drawn with (KV_SUITE names the suite, KV_EDITOR_VST3 and KV_EDITOR_CLAP
// the built files).
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BuiltEditorFormats.h"
#include "X11TestDisplay.h"
#include "kit/graphics/IGraphics.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kit/window/OffscreenEditor.h"
#include "tests/support/TempFolder.h"
#include "tools/kvhost/tests/FerrowinLinkName.h"

namespace {

using namespace kvhost;

// Ferrowin's instances meet in a named link block across modules and processes: the hosted instances use the test
// program's, the reference one of its own (its module opens the block the first time it draws), so that neither
// sees the other. Both are removed at the end.
FerrowinLinkName* const gReferenceLink = new FerrowinLinkName("editor-scale-reference");
FerrowinLinkName* const gHostedLink = new FerrowinLinkName("editor-scale");
::testing::Environment* const gLinks[] = {::testing::AddGlobalTestEnvironment(gReferenceLink),
                                          ::testing::AddGlobalTestEnvironment(gHostedLink)};

// The link name of the reference while it is made, drawn or dropped.
class ReferenceLinkName {
public:
  ReferenceLinkName() { setenv("KV_FERROWIN_LINK_NAME", gReferenceLink->name.c_str(), 1); }
  ~ReferenceLinkName() { setenv("KV_FERROWIN_LINK_NAME", gHostedLink->name.c_str(), 1); }
  ReferenceLinkName(const ReferenceLinkName&) = delete;
  ReferenceLinkName& operator=(const ReferenceLinkName&) = delete;
};

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int64_t kFrames = 10 * kBlock;
constexpr const char* kTrackName = "Track 1";

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom
};

// The product's editor drawn offscreen in this process at a screen scale, by a fresh instance that has played what
// the hosted one plays: kFrames of silence at the host's rate, the transport stopped.
class OffscreenReference {
public:
  explicit OffscreenReference(float screenScale)
  {
    const ReferenceLinkName link;
    mPlugin.reset(iplug::MakePlug(iplug::InstanceInfo{}));
    mPlugin->SetSampleRateAndBlockSize(kRate, kBlock);
    mPlugin->SetChannelConnections(mPlugin->MaxNInputChannels(), mPlugin->MaxNOutputChannels());
    mPlugin->OnReset();
    iplug::TrackInfo track;
    track.name = kTrackName;
    mPlugin->SetTrackInfo(track);
    std::vector<float> silence(kBlock, 0.f), out(kBlock);
    std::vector<float*> ins(size_t(mPlugin->MaxNInputChannels()), silence.data());
    std::vector<float*> outs(size_t(mPlugin->MaxNOutputChannels()), out.data());
    for (int64_t done = 0; done < kFrames; done += kBlock)
      mPlugin->ProcessBuffers(ins.data(), int(ins.size()), outs.data(), int(outs.size()), kBlock);
    mPlugin->RunIdle();
    std::string error;
    mEditor = iplug::window::OffscreenEditor::Open(*mPlugin, error);
    EXPECT_TRUE(mEditor) << error;
    if (mEditor) mEditor->Graphics().SetScreenScale(screenScale);
    ReleaseContext();
  }
  ~OffscreenReference()
  {
    const ReferenceLinkName link;
    mEditor.reset();
    mPlugin.reset();
    ReleaseContext();
  }

  // An idle tick and a frame, as the host's timers give the hosted editor; the picture drawn.
  Rgb Next()
  {
    if (!mEditor) return {};
    const ReferenceLinkName link;
    mPlugin->RunIdle();
    mEditor->Render();
    Rgb rgb{mEditor->Width(), mEditor->Height(), {}};
    rgb.pixels.reserve(mEditor->Pixels().size() / 4 * 3);
    for (size_t i = 0; i < mEditor->Pixels().size(); i += 4)
      rgb.pixels.insert(rgb.pixels.end(), mEditor->Pixels().begin() + long(i), mEditor->Pixels().begin() + long(i) + 3);
    ReleaseContext();
    return rgb;
  }

private:
  // A thread has one current context across EGL and GLX: the hosted editor's GLX context could not be made
  // current beside ours.
  static void ReleaseContext()
  {
    if (EGLDisplay display = eglGetCurrentDisplay(); display != EGL_NO_DISPLAY)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

  std::unique_ptr<iplug::Plugin> mPlugin;
  std::unique_ptr<iplug::window::OffscreenEditor> mEditor;
};

// Pixels whose channels differ by more than the two context kinds round apart.
int PixelsApart(const Rgb& a, const std::vector<uint8_t>& b)
{
  if (a.pixels.size() != b.size()) return a.width * a.height;
  int apart = 0;
  for (size_t i = 0; i + 2 < b.size(); i += 3)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(a.pixels[i + c]) - int(b[i + c])) > 2) {
        ++apart;
        break;
      }
  return apart;
}

// A picture at twice its size, each pixel doubled: what an editor drawn at 1 and scaled up would show.
std::vector<uint8_t> Doubled(const std::vector<uint8_t>& rgb, int width, int height)
{
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 12);
  for (int y = 0; y < 2 * height; ++y)
    for (int x = 0; x < 2 * width; ++x)
      for (size_t c = 0; c < 3; ++c)
        out[(size_t(y) * size_t(2 * width) + size_t(x)) * 3 + c] =
          rgb[(size_t(y / 2) * size_t(width) + size_t(x / 2)) * 3 + c];
  return out;
}

class KV_SUITE : public ::testing::TestWithParam<Format> {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
  }

  // The instance's editor opened at hostScale (0: none), its size and picture checked against the reference.
  void ExpectTwiceTheSizeAndTheReferencePicture(kvtest::X11TestDisplay& server, double hostScale)
  {
    // Made first: instances that meet across processes (Ferrowin's link) then see the same company.
    OffscreenReference reference(2.f);
    SessionSpec spec;
    spec.playing = false;  // as the reference, which hears of no transport
    spec.frames = kFrames;
    spec.sampleRate = kRate;
    spec.blockSize = kBlock;
    spec.tracks = {{.name = kTrackName, .plugin = GetParam().path}};
    Session session(spec);
    ASSERT_EQ(session.TrackError(0), "");
    session.Render();
    std::string error;
    auto atOne = EditorWindow::Open(*session.Plugin(0), error, 1.0);
    ASSERT_TRUE(atOne) << error;
    const int width = atOne->Width(), height = atOne->Height();
    const std::vector<uint8_t> shownAtOne = atOne->Capture(error);
    ASSERT_FALSE(shownAtOne.empty()) << error;
    atOne.reset();

    auto window = EditorWindow::Open(*session.Plugin(0), error, hostScale);
    ASSERT_TRUE(window) << error;
    EXPECT_NEAR(window->Width(), 2 * width, 1);
    EXPECT_NEAR(window->Height(), 2 * height, 1);
    const unsigned long view = server.OnlyChild(window->Window());
    ASSERT_NE(view, 0u);
    EXPECT_EQ(server.Size(view), (std::array<int, 2>{window->Width(), window->Height()})) << "the editor fills it";

    // Both editors settle (meters that start to show, a fade that ends) in their own time: wait for the pictures to
    // agree. What the two instances heard may still differ in a few pixels (Orbestin's scope draws as many points
    // as reached it, one over the other); a picture at 1 scaled up differs at the edges of every text and line, in
    // some hundred times more.
    Rgb expected;
    int apart = -1;
    kvtest::X11TestDisplay::Until(
      [&] {
        expected = reference.Next();
        const std::vector<uint8_t> shown = window->Capture(error);
        apart = shown.empty() ? -1 : PixelsApart(expected, shown);
        return apart >= 0 && apart <= expected.width * expected.height / 10000;
      },
      [&] { window->Serve(); });
    const int scaledUp = PixelsApart(expected, Doubled(shownAtOne, width, height));
    EXPECT_GE(apart, 0) << error;
    EXPECT_LE(apart, expected.width * expected.height / 10000)
      << "pixels apart of " << expected.width << " x " << expected.height << "; the picture at 1 scaled up: " << scaledUp;
    EXPECT_GT(scaledUp, 100 * std::max(apart, 1)) << "the comparison could not tell a picture scaled up";
    window.reset();
    session.Finish();
  }

  kelvara::test::TempFolder folder{"editor-scale"};
};

TEST_P(KV_SUITE, AtTheHostsScale2TheEditorIsTwiceAsLargeAndDrawnAtItsPixels)
{
  KV_NEED_X_SERVER(server);
  ExpectTwiceTheSizeAndTheReferencePicture(*server, 2.0);
}

TEST_P(KV_SUITE, OnADesktopAt192DpiWithoutAHostScaleTheEditorIsTwiceAsLarge)
{
  KV_NEED_X_SERVER(server);
  const kvtest::ScopedDesktopDpi hiDpi(*server, "192");
  ExpectTwiceTheSizeAndTheReferencePicture(*server, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Built, KV_SUITE, ::testing::ValuesIn(kvtest::BuiltEditorFormats()),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
