/*
 * Checks the traffic between a plugin, its host and its editor, using recording doubles for the
 * last two. Editor edits go to the host as begin, set and end calls; host changes go to the plugin
 * at once and to the editor on the next idle. The tests also count notifications, so a repeated
 * value, a change echoed to its sender or a call with a bad index shows up as a wrong record.
 */
#include <gtest/gtest.h>

#include "TestDoubles.h"

namespace iplug {
namespace {

using test::MakeConfig;
using test::RecordingEditor;
using test::RecordingHost;

// Logs every hook it overrides, so a test can check both how often a hook ran and which source it
// was given.
class HookPlugin : public Plugin {
public:
  // The configuration asks for two parameters, so indexes 0 and 1 are valid and 2 is the first bad
  // one.
  explicit HookPlugin(Config config = MakeConfig(2)) : Plugin(InstanceInfo{}, config)
  {
    GetParam(0)->InitInt("Left delay", 0, -8192, 192000, "samples");
    GetParam(1)->InitBool("Bypass", false);
  }
  void OnParamChange(int paramIdx, EParamSource source) override { changes.emplace_back(paramIdx, source); }
  void OnParamChangeUI(int paramIdx, EParamSource source) override { uiChanges.emplace_back(paramIdx, source); }
  void OnIdle() override { ++idles; }
  void OnUIOpen() override { ++opens; }
  void OnUIClose() override { ++closes; }

  std::vector<std::pair<int, EParamSource>> changes, uiChanges;
  int idles = 0, opens = 0, closes = 0;
};

class PluginHost : public ::testing::Test {
protected:
  // Members are built before this body runs, so host exists by now although it is declared after
  // plug.
  PluginHost() { plug.SetHostBridge(&host); }
  HookPlugin plug;
  RecordingHost host;
  RecordingEditor editor;
};

TEST_F(PluginHost, LatencyIsToldOncePerChange)
{
  Config config = MakeConfig(2);
  config.latency = 480;
  HookPlugin withLatency(config);
  withLatency.SetHostBridge(&host);
  EXPECT_EQ(withLatency.GetLatency(), 480);

  withLatency.SetLatency(480);  // the value the host already has
  // The latency from the configuration counts as known to the host, so setting it again tells
  // nothing.
  EXPECT_EQ(host.latencyChanges, 0);
  withLatency.SetLatency(960);
  withLatency.SetLatency(960);
  EXPECT_EQ(host.latencyChanges, 1);
  EXPECT_EQ(withLatency.GetLatency(), 960);
  withLatency.SetLatency(480);
  EXPECT_EQ(host.latencyChanges, 2);
  // Becomes 0, which differs from the current 480, so it is announced as a third change.
  withLatency.SetLatency(-5);  // no negative latency
  EXPECT_EQ(withLatency.GetLatency(), 0);
  EXPECT_EQ(host.latencyChanges, 3);
}

TEST_F(PluginHost, TailIsToldOncePerChange)
{
  plug.SetTailSize(11025);
  plug.SetTailSize(11025);
  EXPECT_EQ(host.tailChanges, 1);
  EXPECT_EQ(plug.GetTailSize(), 11025);
  plug.SetTailSize(0);
  EXPECT_EQ(host.tailChanges, 2);
  EXPECT_EQ(host.latencyChanges, 0);
}

TEST_F(PluginHost, EditGestureFromTheEditor)
{
  // The parameter is an integer, so n is already the normalised form of 441 and the plain value
  // below comes out exact.
  const double n = plug.GetParam(0)->ToNormalized(441.3);  // snapped to 441 first
  plug.BeginInformHostOfParamChange(0);
  plug.SetParameterValue(0, n);
  // Updates the display side only: it leads to OnParamChangeUI with kDelegate and adds no call to
  // the host.
  plug.SendParameterValueFromDelegate(0, n, true);
  plug.EndInformHostOfParamChange(0);

  EXPECT_EQ(plug.GetParam(0)->Value(), 441.0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 0", "set 0", "end 0"}));
  EXPECT_DOUBLE_EQ(host.performed.at(0).second, plug.GetParam(0)->GetNormalized());
  EXPECT_EQ(plug.changes, (std::vector<std::pair<int, EParamSource>>{{0, kUI}}));
  EXPECT_EQ(plug.uiChanges, (std::vector<std::pair<int, EParamSource>>{{0, kDelegate}}));
}

TEST_F(PluginHost, EditorIsToldValuesInNormalisedForm)
{
  plug.AttachEditor(&editor);
  // The last argument says whether the value is already normalised; false passes a plain value to
  // be converted.
  plug.SendParameterValueFromDelegate(1, 1.0, false);
  plug.SendParameterValueFromDelegate(0, 2.0, true);  // out of range: clamped
  const std::vector<std::pair<int, double>> expected = {{1, 1.0}, {0, 1.0}};
  EXPECT_EQ(editor.received, expected);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(PluginHost, WorksWithoutHostOrEditorAndIgnoresBadIndexes)
{
  HookPlugin bare;
  bare.BeginInformHostOfParamChange(0);
  bare.SetParameterValue(1, 1.0);
  bare.EndInformHostOfParamChange(0);
  bare.SetLatency(100);
  bare.DirtyParametersFromUI();
  // Without a host there is nobody to grant the size, so the resize is refused.
  EXPECT_FALSE(bare.EditorResize(600, 400));
  EXPECT_TRUE(bare.GetParam(1)->Bool());

  for (int bad : {-1, 2, 1000}) {
    plug.BeginInformHostOfParamChange(bad);
    plug.SetParameterValue(bad, 0.5);
    plug.SetParameterFromHost(bad, 0.5);
    plug.SendParameterValueFromDelegate(bad, 0.5, true);
    plug.EndInformHostOfParamChange(bad);
  }
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(plug.changes.empty());
}

TEST_F(PluginHost, HostChangesReachTheEditorOnTheNextIdle)
{
  plug.SetParameterFromHost(1, 0.7);
  EXPECT_TRUE(plug.GetParam(1)->Bool());
  EXPECT_EQ(plug.changes, (std::vector<std::pair<int, EParamSource>>{{1, kHost}}));

  // This idle uses up the pending change, so the editor attached next receives nothing from it.
  plug.RunIdle();  // no editor: nothing to show, and the change is not kept for later
  EXPECT_EQ(plug.idles, 1);
  plug.AttachEditor(&editor);
  plug.RunIdle();
  EXPECT_TRUE(editor.received.empty());

  plug.SetParameterFromHost(0, 0.0);
  // Two changes before one idle reach the editor as a single message with the latest value, and
  // the second idle has nothing left to send.
  plug.SetParameterFromHost(0, 1.0);
  plug.RunIdle();
  plug.RunIdle();
  EXPECT_EQ(editor.received, (std::vector<std::pair<int, double>>{{0, 1.0}}));
  // OnIdle ran on each of the four idles, with or without an editor.
  EXPECT_EQ(plug.idles, 4);
  EXPECT_TRUE(host.calls.empty());  // a host change is not echoed back to the host
}

TEST_F(PluginHost, EditorOpenAndClose)
{
  RecordingEditor second;
  plug.AttachEditor(&editor);
  // Attaching the same editor again is not a second opening.
  plug.AttachEditor(&editor);
  EXPECT_EQ(plug.opens, 1);
  plug.AttachEditor(&second);  // replaces the first one
  EXPECT_EQ(plug.closes, 1);
  EXPECT_EQ(plug.GetEditor(), &second);
  plug.DetachEditor();
  plug.DetachEditor();
  // Replacing an editor closes the old one and opens the new one, and the repeated detach adds
  // nothing, so opens and closes balance.
  EXPECT_EQ(plug.opens, 2);
  EXPECT_EQ(plug.closes, 2);
  EXPECT_EQ(plug.GetEditor(), nullptr);
}

TEST_F(PluginHost, EditorResizeStaysWithinTheLimits)
{
  plug.SetEditorSizeLimits(600, 1800, 348, 1044);
  // Each side is clamped on its own: 2000 comes down to 1800 and 100 goes up to 348, and the host
  // is asked for the clamped size.
  EXPECT_TRUE(plug.EditorResize(2000, 100));
  EXPECT_EQ(host.resizes.back(), std::make_pair(1800, 348));
  EXPECT_EQ(plug.GetEditorWidth(), 1800);
  EXPECT_EQ(plug.GetEditorHeight(), 348);

  host.acceptResize = false;
  EXPECT_FALSE(plug.EditorResize(900, 522));
  // The size changes only once the host accepts, so the refused 900 leaves 1800 in place.
  EXPECT_EQ(plug.GetEditorWidth(), 1800);
}

TEST_F(PluginHost, DirtyParametersSendsEveryValueAsOneFinishedEdit)
{
  plug.GetParam(1)->Set(1.0);
  plug.DirtyParametersFromUI();
  // Each parameter's gesture ends before the next begins, and parameter 0 is sent although it
  // still has its default.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 0", "set 0", "end 0", "begin 1", "set 1", "end 1"}));
  EXPECT_EQ(host.performed.at(1).second, 1.0);
}

}  // namespace
}  // namespace iplug
