// A product's editor in a real X11 window under a private Xvfb, shown and hidden as hosts do: it draws while it can
// be seen and something changed, and draws nothing while it is unmapped, inside a hidden host window or covered.
// Built once per product (each product's library brings its own plug-in factory): KV_PRODUCT_HEADER names the
// header, KV_PRODUCT_CLASS the plug-in class, KV_SUITE the test suite's name and KV_CLICK_X, KV_CLICK_Y a point on
// one of its controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include KV_PRODUCT_HEADER
#include "X11TestDisplay.h"
#include "kit/window/X11PluginEditor.h"

namespace {

using iplug::window::X11PluginEditor;

class KV_SUITE : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    plugin.SetSampleRateAndBlockSize(48000.0, 512);
    plugin.OnReset();
    editor = X11PluginEditor::Create(plugin, nullptr);
    ASSERT_TRUE(editor);
  }

  // One turn of a host's loop: the plug-in's idle, the X connection, the frame timer. Counts drawn frames.
  void Tick()
  {
    plugin.RunIdle();
    editor->OnConnectionReadable();
    if (editor->OnFrameTimer()) ++frames;
  }
  // Turns while the editor is made dirty each time; the frames drawn meanwhile.
  int FramesWhileDirty(int turns)
  {
    const int before = frames;
    for (int i = 0; i < turns; ++i) {
      editor->Graphics().SetAllControlsDirty();
      Tick();
    }
    return frames - before;
  }
  // True once a frame beyond the first `since` frames is drawn.
  bool DrawsAFrame(int since = -1)
  {
    const int before = since >= 0 ? since : frames;
    return kvtest::X11TestDisplay::Until([&] { return frames > before; }, [&] { Tick(); });
  }
  std::vector<double> Values() const
  {
    std::vector<double> values;
    for (int i = 0; i < plugin.NParams(); ++i) values.push_back(plugin.GetParam(i)->Value());
    return values;
  }

  KV_PRODUCT_CLASS plugin{iplug::InstanceInfo{}};
  std::unique_ptr<X11PluginEditor> editor;
  int frames = 0;
};

TEST_F(KV_SUITE, DrawsNothingWhileHiddenOrCoveredAndCatchesUpWhenShown)
{
  KV_NEED_X_SERVER(x);
  std::string error;
  ASSERT_TRUE(editor->OpenTopLevel("editor", error)) << error;
  const unsigned long window = editor->WindowId();
  ASSERT_TRUE(DrawsAFrame()) << "the first frame";

  // Nothing changed: no frames, whatever the plug-in's idle does.
  for (int i = 0; i < 20; ++i) Tick();
  const int settled = frames;
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(frames, settled) << "an editor nothing made dirty does not draw";

  const std::vector<double> before = Values();
  x->Click(window, KV_CLICK_X, KV_CLICK_Y);
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return Values() != before; }, [&] { Tick(); })) << "the click";
  EXPECT_TRUE(DrawsAFrame(settled)) << "the clicked control";

  // The plug-in hears through its editor link whether the editor may be seen.
  const iplug::IEditorLink& link = editor->Graphics();
  EXPECT_TRUE(link.MayBeSeen());
  editor->SetVisible(false);  // unmapped, as a host closes an editor it keeps
  EXPECT_EQ(FramesWhileDirty(30), 0) << "unmapped";
  EXPECT_FALSE(link.MayBeSeen()) << "unmapped";
  editor->SetVisible(true);
  EXPECT_TRUE(DrawsAFrame()) << "shown again";
  EXPECT_TRUE(link.MayBeSeen()) << "shown again";

  // Covered by another window.
  const unsigned long cover = x->MakeParent(2000, 1500);
  EXPECT_EQ(FramesWhileDirty(30), 0) << "covered";
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return !link.MayBeSeen(); }, [&] { Tick(); })) << "covered";
  x->DestroyWindow(cover);
  EXPECT_TRUE(DrawsAFrame()) << "uncovered";
  EXPECT_TRUE(link.MayBeSeen()) << "uncovered";

  editor->Detach();
  EXPECT_FALSE(editor->IsAttached());
}

TEST_F(KV_SUITE, AHostHidingItsWindowStopsTheFramesOfTheEditorInside)
{
  KV_NEED_X_SERVER(x);
  const unsigned long parent = x->MakeParent(editor->Width(), editor->Height());
  std::string error;
  ASSERT_TRUE(editor->Attach(parent, error)) << error;
  ASSERT_TRUE(DrawsAFrame());

  // The host hides its own window; the editor's stays mapped inside it and hears nothing of it.
  x->SetMapped(parent, false);
  EXPECT_EQ(FramesWhileDirty(30), 0);
  // Its plug-in hears of it at the editor's next look at the server.
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return !editor->Graphics().MayBeSeen(); }, [&] { Tick(); }));
  x->SetMapped(parent, true);
  EXPECT_TRUE(DrawsAFrame());
  EXPECT_TRUE(editor->Graphics().MayBeSeen());

  editor->Detach();
  x->DestroyWindow(parent);
}

}  // namespace
