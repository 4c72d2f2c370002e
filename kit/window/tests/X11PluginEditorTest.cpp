// The host-embedded editor: size negotiation (no server needed) and the window in a parent, under a private Xvfb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "EditorProbePlugin.h"
#include "X11TestDisplay.h"
#include "kit/window/FrameRateCap.h"
#include "kit/window/X11PluginEditor.h"

namespace {

using namespace kvtest::probe;
using iplug::window::X11PluginEditor;

class PluginEditorTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    editor = X11PluginEditor::Create(plugin, [this](int w, int h) {
      asked.emplace_back(w, h);
      if (onAsk) onAsk(w, h);
      return hostAgrees;
    });
    ASSERT_TRUE(editor);
  }

  // Runs frames until the pixel at (x, y) of the editor's window has the colour.
  bool ShowsColour(kvtest::X11TestDisplay& x, int px, int py, const unsigned char (&rgb)[3])
  {
    return kvtest::X11TestDisplay::Until(
      [&] {
        const auto p = x.Pixel(editor->WindowId(), px, py);
        return std::abs(p[0] - rgb[0]) <= 1 && std::abs(p[1] - rgb[1]) <= 1 && std::abs(p[2] - rgb[2]) <= 1;
      },
      [&] { editor->OnFrameTimer(); });
  }

  EditorProbe plugin{iplug::InstanceInfo{}};
  std::unique_ptr<X11PluginEditor> editor;
  std::vector<std::pair<int, int>> asked;
  bool hostAgrees = true;
  std::function<void(int, int)> onAsk;
};

TEST_F(PluginEditorTest, AdjustedSizesStayWithinTheLimitsAndKeepTheAspectRatio)
{
  EXPECT_EQ(editor->Width(), kWidth);
  EXPECT_EQ(editor->Height(), kHeight);
  EXPECT_TRUE(editor->CanResize());
  EXPECT_TRUE(editor->KeepsAspectRatio());
  const std::pair<int, int> proposals[] = {{200, 120}, {400, 240}, {5000, 5000}, {1, 1},    {0, -3},
                                           {300, 120}, {150, 900}, {333, 222},   {401, 241}};
  for (const auto& [w, h] : proposals) {
    int width = w, height = h;
    editor->AdjustSize(width, height);
    SCOPED_TRACE(testing::Message() << w << "x" << h << " -> " << width << "x" << height);
    EXPECT_GE(width, kMinWidth);
    EXPECT_LE(width, kMaxWidth);
    EXPECT_GE(height, kMinHeight);
    EXPECT_LE(height, kMaxHeight);
    EXPECT_NEAR(double(width) / height, double(kWidth) / kHeight, 0.02);
    // What the host then sets is what the editor takes.
    editor->SetSizeFromHost(width, height);
    EXPECT_EQ(editor->Width(), width);
    EXPECT_EQ(editor->Height(), height);
  }
  EXPECT_TRUE(asked.empty()) << "sizes from the host are never asked back";
}

TEST_F(PluginEditorTest, AHostSizeScalesTheEditorAndIsRemembered)
{
  editor->SetSizeFromHost(300, 180);
  EXPECT_EQ(editor->Width(), 300);
  EXPECT_EQ(editor->Height(), 180);
  EXPECT_FLOAT_EQ(editor->Graphics().GetDrawScale(), 1.5f);
  EXPECT_EQ(editor->Graphics().Width(), kWidth);
  EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 1.5f);

  // The next editor opens at the remembered size.
  auto again = X11PluginEditor::Create(plugin, nullptr);
  EXPECT_EQ(again->Width(), 300);
  EXPECT_EQ(again->Height(), 180);
}

TEST_F(PluginEditorTest, TheEditorsOwnResizesGoToTheHostFirst)
{
  hostAgrees = false;
  EXPECT_FALSE(editor->Graphics().Resize(kWidth, kHeight, 1.5f));
  EXPECT_EQ(editor->Width(), kWidth);

  hostAgrees = true;
  EXPECT_TRUE(editor->Graphics().Resize(kWidth, kHeight, 1.5f));
  EXPECT_EQ(editor->Width(), 300);
  // Beyond the pixel limits the host is not even asked.
  EXPECT_FALSE(editor->Graphics().Resize(kWidth, kHeight, 3.f));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{300, 180}, {300, 180}}));
  EXPECT_EQ(editor->Width(), 300);
}

TEST_F(PluginEditorTest, APlugInRequestIsClampedAndAppliedOnceTheHostAgrees)
{
  hostAgrees = false;
  EXPECT_FALSE(editor->RequestResize(300, 180));
  EXPECT_EQ(editor->Width(), kWidth);
  hostAgrees = true;
  EXPECT_TRUE(editor->RequestResize(1000, 600));  // a host may agree without sizing the editor itself
  EXPECT_EQ(asked.back(), std::make_pair(kMaxWidth, kMaxHeight));
  EXPECT_EQ(editor->Width(), kMaxWidth);
  EXPECT_EQ(editor->Height(), kMaxHeight);
}

TEST_F(PluginEditorTest, AHostScaleMultipliesTheOwnScaleWhichAloneIsRemembered)
{
  ASSERT_TRUE(editor->SetHostScale(2.0));
  EXPECT_EQ(std::make_pair(editor->Width(), editor->Height()), std::make_pair(2 * kWidth, 2 * kHeight));
  EXPECT_FLOAT_EQ(editor->Graphics().GetDrawScale(), 1.f);
  EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 1.f);
  EXPECT_TRUE(asked.empty()) << "an editor without a window tells the host its size when asked";

  // The pixel limits grow with the screen's scale.
  const std::pair<int, int> proposals[][2] = {{{5000, 5000}, {2 * kMaxWidth, 2 * kMaxHeight}},
                                              {{1, 1}, {2 * kMinWidth, 2 * kMinHeight}}};
  for (const auto& [proposal, fitted] : proposals) {
    int width = proposal.first, height = proposal.second;
    editor->AdjustSize(width, height);
    EXPECT_EQ(std::make_pair(width, height), fitted);
  }

  // A host size sets the own scale; only that reaches the plug-in, and the host's scale applies on top of it.
  editor->SetSizeFromHost(600, 360);
  EXPECT_FLOAT_EQ(editor->Graphics().GetDrawScale(), 1.5f);
  EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 1.5f);
  ASSERT_TRUE(editor->SetHostScale(1.0));
  EXPECT_EQ(std::make_pair(editor->Width(), editor->Height()), std::make_pair(300, 180));

  for (const double refused : {0.0, -1.0, 0.25, 100.0, std::nan(""), double(INFINITY)}) {
    EXPECT_FALSE(editor->SetHostScale(refused)) << refused;
    EXPECT_EQ(editor->Width(), 300);
  }
  // The editor's own resizes are asked in pixels at the host's scale.
  ASSERT_TRUE(editor->SetHostScale(2.0));
  EXPECT_TRUE(editor->Graphics().Resize(kWidth, kHeight, 2.f));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{800, 480}}));
  EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 2.f);
}

TEST_F(PluginEditorTest, OnADesktopAt192DpiTheEditorOpensAtTwiceItsSizeUntilTheHostGivesAScale)
{
  KV_NEED_X_SERVER(x);
  const kvtest::ScopedDesktopDpi hiDpi(*x, "192");
  auto onHiDpi = X11PluginEditor::Create(plugin, nullptr);
  EXPECT_FLOAT_EQ(onHiDpi->ScreenScale(), 2.f);
  EXPECT_EQ(std::make_pair(onHiDpi->Width(), onHiDpi->Height()), std::make_pair(2 * kWidth, 2 * kHeight));
  EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 1.f);
  ASSERT_TRUE(onHiDpi->SetHostScale(1.25));
  EXPECT_EQ(std::make_pair(onHiDpi->Width(), onHiDpi->Height()), std::make_pair(250, 150));
}

TEST_F(PluginEditorTest, AnOpenEditorTakesANewHostScaleAsksTheHostAndMapsInputAtIt)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(640, 480);
  std::string error;
  ASSERT_TRUE(editor->Attach(parent, error)) << error;
  ASSERT_TRUE(editor->SetHostScale(2.0));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2 * kWidth, 2 * kHeight}}));
  EXPECT_EQ(x->Size(editor->WindowId()), (std::array<int, 2>{2 * kWidth, 2 * kHeight}));

  const int lampX = 2 * (int(kLampL) + 10), lampY = 2 * (int(kLampT) + 10);
  EXPECT_TRUE(ShowsColour(*x, lampX, lampY, kLampOff));
  // Above and left of the lamp at the host's scale, inside it at 1: a click there changes nothing.
  x->Click(editor->WindowId(), int(kLampL) + 10, int(kLampT) + 10);
  x->Click(editor->WindowId(), lampX, lampY);
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return plugin.GetParam(kLit)->Bool(); },
                                            [&] { editor->OnConnectionReadable(); }));
  EXPECT_TRUE(ShowsColour(*x, lampX, lampY, kLampOn));
  editor->Detach();
  x->DestroyWindow(parent);
}

// A host that gives no scale and sizes the window it shows the editor in by logical pixels of its own (a Qt host
// under QT_SCALE_FACTOR=2 asked for 200 x 120 and made a window of 400 x 240): the editor fills it at the host's
// scale and speaks the host's units from then on. A window merely larger than the editor, or a host that said its
// scale, changes nothing.
TEST_F(PluginEditorTest, AHostCountingInLogicalPixelsGetsAnEditorThatFillsItsWindow)
{
  KV_NEED_X_SERVER(x);
  const struct {
    const char* what;
    const char* desktopDpi;
    double hostScale;  // 0: none
    int parentWidth, parentHeight;
    int width, height;           // in pixels, once shown
    int hostWidth, hostHeight;   // in the host's units
    std::vector<std::pair<int, int>> asked;
  } cases[] = {
    {"twice what it was told", "96", 0.0, 400, 240, 400, 240, 200, 120, {}},
    {"twice, on a desktop at 2 already", "192", 0.0, 800, 480, 400, 240, 200, 120, {{200, 120}}},
    {"room to spare", "96", 0.0, 640, 480, 200, 120, 200, 120, {}},
    {"a host that said its scale", "96", 1.0, 400, 240, 200, 120, 200, 120, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const kvtest::ScopedDesktopDpi dpi(*x, c.desktopDpi);
    asked.clear();
    editor = X11PluginEditor::Create(plugin, [this](int w, int h) {
      asked.emplace_back(w, h);
      return true;
    });
    if (c.hostScale > 0.0) {
      ASSERT_TRUE(editor->SetHostScale(c.hostScale));
    }
    const unsigned long parent = x->MakeParent(c.parentWidth, c.parentHeight);
    std::string error;
    ASSERT_TRUE(editor->Attach(parent, error)) << error;
    ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return editor->OnFrameTimer(); }, [] {}));
    EXPECT_EQ(std::make_pair(editor->Width(), editor->Height()), std::make_pair(c.width, c.height));
    EXPECT_EQ(std::make_pair(editor->HostWidth(), editor->HostHeight()), std::make_pair(c.hostWidth, c.hostHeight));
    EXPECT_EQ(asked, c.asked);
    EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 1.f);
    // The host's next size is in its units too.
    editor->SetSizeFromHost(c.hostWidth * 3 / 2, c.hostHeight * 3 / 2);
    EXPECT_EQ(editor->Width(), c.width * 3 / 2);
    editor->SetSizeFromHost(c.hostWidth, c.hostHeight);
    editor->Detach();
    x->DestroyWindow(parent);
  }
}

TEST_F(PluginEditorTest, OpensInTheParentDrawsAndTakesClicks)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(640, 480);
  std::string error;
  ASSERT_TRUE(editor->Attach(parent, error)) << error;
  ASSERT_EQ(x->OnlyChild(parent), editor->WindowId());
  EXPECT_EQ(x->Size(editor->WindowId()), (std::array<int, 2>{kWidth, kHeight}));
  EXPECT_GE(editor->ConnectionFd(), 0);
  EXPECT_EQ(editor->FrameIntervalMs(), iplug::window::FrameRateCap::TimerIntervalMs(kFPS));

  const int lampX = int(kLampL) + 10, lampY = int(kLampT) + 10;
  EXPECT_TRUE(ShowsColour(*x, lampX, lampY, kLampOff));
  EXPECT_TRUE(ShowsColour(*x, 150, 100, kBackground));

  x->Click(editor->WindowId(), lampX, lampY);
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return plugin.GetParam(kLit)->Bool(); },
                                            [&] { editor->OnConnectionReadable(); }));
  EXPECT_TRUE(ShowsColour(*x, lampX, lampY, kLampOn));

  // A size from the host resizes the window and scales the drawing.
  editor->SetSizeFromHost(400, 240);
  EXPECT_EQ(x->Size(editor->WindowId()), (std::array<int, 2>{400, 240}));
  EXPECT_TRUE(ShowsColour(*x, lampX * 2, lampY * 2, kLampOn));

  editor->Detach();
  EXPECT_EQ(x->OnlyChild(parent), 0u);
  EXPECT_EQ(plugin.GetEditor(), nullptr);
  x->DestroyWindow(parent);
}

TEST_F(PluginEditorTest, AHostAnsweringFromInsideItsRequestGetsItsSizeOnTheNextFrame)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(640, 480);
  std::string error;
  ASSERT_TRUE(editor->Attach(parent, error)) << error;
  // The host sizes the view to something else while it is being asked, as VST3 hosts do from resizeView.
  onAsk = [this](int, int) { editor->SetSizeFromHost(250, 150); };
  EXPECT_TRUE(editor->Graphics().Resize(kWidth, kHeight, 1.5f));
  EXPECT_EQ(editor->Width(), 300);
  editor->OnFrameTimer();
  EXPECT_EQ(editor->Width(), 250);
  EXPECT_EQ(editor->Height(), 150);
  EXPECT_EQ(x->Size(editor->WindowId()), (std::array<int, 2>{250, 150}));
  editor->Detach();
  x->DestroyWindow(parent);
}

TEST_F(PluginEditorTest, ABadOrVanishedParentNeverTakesTheProcessDown)
{
  KV_NEED_X_SERVER(x);
  std::string error;
  EXPECT_FALSE(editor->Attach(0, error));
  EXPECT_FALSE(editor->Attach(0x7ffffff0ul, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(editor->IsAttached());

  // The host destroys its window before it detaches the editor.
  const unsigned long parent = x->MakeParent(640, 480);
  ASSERT_TRUE(editor->Attach(parent, error)) << error;
  editor->OnFrameTimer();
  x->DestroyWindow(parent);
  editor->OnFrameTimer();
  editor->Detach();
  EXPECT_FALSE(editor->IsAttached());

  // And the editor opens again afterwards.
  const unsigned long second = x->MakeParent(640, 480);
  ASSERT_TRUE(editor->Attach(second, error)) << error;
  EXPECT_TRUE(ShowsColour(*x, int(kLampL) + 5, int(kLampT) + 5, kLampOff));
  editor->Detach();
  x->DestroyWindow(second);
}

TEST_F(PluginEditorTest, ATopLevelWindowFitsTheWindowManagersSizesAndHearsItsClose)
{
  KV_NEED_X_SERVER(x);
  std::string error;
  ASSERT_TRUE(editor->OpenTopLevel("KV Probe", error)) << error;
  const unsigned long window = editor->WindowId();
  EXPECT_EQ(x->Title(window), "KV Probe");
  EXPECT_TRUE(ShowsColour(*x, int(kLampL) + 10, int(kLampT) + 10, kLampOff));

  // A size off the editor's aspect ratio: the editor scales to fit and the window snaps to it.
  x->ResizeAsWindowManager(window, 300, 300);
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return editor->Width() == 300 && editor->Height() == 180; },
                                            [&] { editor->OnFrameTimer(); }));
  EXPECT_EQ(x->Size(window), (std::array<int, 2>{300, 180}));

  EXPECT_FALSE(editor->CloseRequested());
  x->RequestClose(window);
  EXPECT_TRUE(editor->WaitForInput(5000));
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return editor->CloseRequested(); },
                                            [&] { editor->OnFrameTimer(); }));
  editor->Detach();
}

}  // namespace
