// Controls bound to a plug-in's parameters: values from the host, edits from the user with their gestures, and
// the editor's life with the plug-in (make-graphics and layout functions, resize through the host).
#include "TestEditor.h"

namespace iplug::igraphics::test {
namespace {

// Runs a plug-in with two parameters against a host that writes each call it receives into a text
// log. Values travel both ways: SendParameterValueFromDelegate carries them from the host to the
// controls, while a press, an edit and a release on a control come back as begin, perform and end.
// ProbePlugin supplies the graphics and layout functions and counts its editor hooks, and
// ParamTest connects host and plug-in before opening the editor. The editor has to be closed
// before the plug-in is destroyed.
class RecordingHost : public IHostBridge {
public:
  void BeginEdit(int idx) override { log.push_back("begin " + std::to_string(idx)); }
  void PerformEdit(int idx, double v) override { log.push_back("perform " + std::to_string(idx)); last = v; }
  void EndEdit(int idx) override { log.push_back("end " + std::to_string(idx)); }
  void LatencyChanged() override {}
  bool ResizeEditor(int width, int height) override
  {
    log.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
    return acceptResize;
  }

  std::vector<std::string> log;
  double last = -1.0;
  bool acceptResize = true;
};

Config TestConfig()
{
  Config c;
  c.nParams = 2;
  c.pluginName = "Probe";
  c.hasUI = true;
  c.editorWidth = 120;
  c.editorHeight = 80;
  return c;
}

class ProbePlugin : public Plugin {
public:
  ProbePlugin() : Plugin(InstanceInfo{}, TestConfig())
  {
    GetParam(0)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    GetParam(1)->InitBool("Bypass", false);
    mMakeGraphicsFunc = [this] { return MakeGraphics(*this, 120, 80, 60, 1.f); };
    mLayoutFunc = [this](IGraphics* g) {
      ++layouts;
      // Keeps a second run of the layout from attaching the pair again. Both controls are bound to
      // parameter 0, so each is the other's peer.
      if (g->NControls() > 0) return;
      g->AttachControl(new ProbeControl(IRECT(0, 0, 60, 80), COLOR_BLACK, 0));
      g->AttachControl(new ProbeControl(IRECT(60, 0, 120, 80), COLOR_BLACK, 0));
    };
  }
  void OnParamChangeUI(int idx, EParamSource source) override { uiChanges.emplace_back(idx, source); }
  void OnUIOpen() override { ++opens; }
  void OnUIClose() override { ++closes; }

  int layouts = 0, opens = 0, closes = 0;
  std::vector<std::pair<int, EParamSource>> uiChanges;
};

class ParamTest : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    plugin.SetHostBridge(&host);
    // Set before the editor opens, so the controls have to pick it up on opening: (6 + 12) / 24 =
    // 0.75 of the range.
    plugin.GetParam(0)->Set(6.0);
    std::string error;
    editor = window::OffscreenEditor::Open(plugin, error);
    ASSERT_TRUE(editor) << error;
  }

  // The plug-in outlives its editor, as in a host.
  void TearDown() override { editor.reset(); }

  ProbeControl* Control(int i) { return static_cast<ProbeControl*>(G().GetControl(i)); }

  // Declared before plugin and so destroyed after it, because the plug-in holds a pointer to it.
  // The editor belongs to the base class and would outlive both, which is why TearDown resets it.
  RecordingHost host;
  ProbePlugin plugin;
};

TEST_F(ParamTest, OpeningRunsTheLayoutAndShowsCurrentValues)
{
  EXPECT_EQ(plugin.layouts, 1);
  EXPECT_EQ(plugin.opens, 1);
  EXPECT_EQ(GetUI(plugin), &G());
  EXPECT_EQ(G().FPS(), 60);
  EXPECT_DOUBLE_EQ(Control(0)->GetValue(), 0.75);
  EXPECT_EQ(Control(0)->GetParam(), plugin.GetParam(0));
}

TEST_F(ParamTest, HostValuesReachEveryBoundControl)
{
  editor->Render();
  // With false the value is in the parameter's own units: -12 dB is the bottom of the range, so
  // the controls show 0.
  plugin.SendParameterValueFromDelegate(0, -12.0, false);
  EXPECT_DOUBLE_EQ(Control(0)->GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(Control(1)->GetValue(), 0.0);
  EXPECT_TRUE(G().IsDirty());
  EXPECT_TRUE(host.log.empty());  // nothing goes back to the host
}

TEST_F(ParamTest, UserEditIsOneGestureAndPeersFollow)
{
  G().OnMouseDown(10, 10, IMouseMod(true));
  // The edit sits between press and release, which open and close the gesture. 0.25 of the range
  // is -12 + 0.25 * 24 = -6 dB.
  Control(0)->SetValueFromUserInput(0.25);
  G().OnMouseUp(10, 10, IMouseMod(true));
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
  EXPECT_DOUBLE_EQ(plugin.GetParam(0)->Value(), -6.0);
  // The peer follows without a gesture of its own, as the three log entries above show.
  EXPECT_DOUBLE_EQ(Control(1)->GetValue(), 0.25);
  // The plug-in's editor-side hook hears of the edit once (a re-layout may follow it).
  EXPECT_EQ(plugin.uiChanges, (std::vector<std::pair<int, EParamSource>>{{0, kUI}}));
}

TEST_F(ParamTest, ResizeAsksTheHostInPixels)
{
  // With no window handler in place, the request goes through the plug-in to the host.
  G().SetWindowResizeHandler(nullptr);
  EXPECT_TRUE(G().Resize(120, 80, 1.5f));
  // 120 * 1.5 = 180 and 80 * 1.5 = 120.
  EXPECT_EQ(host.log.back(), "resize 180x120");
  EXPECT_FLOAT_EQ(plugin.GetEditorScale(), 1.5f);
  host.acceptResize = false;
  EXPECT_FALSE(G().Resize(120, 80, 2.f));
  // A refusal leaves the last accepted scale in place.
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.5f);
}

TEST_F(ParamTest, ClosingUnlinksTheEditor)
{
  editor.reset();
  EXPECT_EQ(GetUI(plugin), nullptr);
  EXPECT_EQ(plugin.closes, 1);
  plugin.SendParameterValueFromDelegate(0, 0.0, false);  // no editor: nothing to reach
}

TEST(EditorGraphicsTest, PluginWithoutEditorGivesNone)
{
  // The config says hasUI, but no graphics function is set, so there is nothing to build an editor
  // from.
  struct Bare : Plugin {
    Bare() : Plugin(InstanceInfo{}, TestConfig()) {}
  } bare;
  EXPECT_EQ(CreateEditorGraphics(bare), nullptr);
  std::string error;
  EXPECT_EQ(window::OffscreenEditor::Open(bare, error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace iplug::igraphics::test
