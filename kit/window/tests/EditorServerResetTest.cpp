// An editor made before its host has a connection of its own (hosts ask for the view, then connect to show it)
// must not leave the X server without a client: a server without one resets, and a host connecting during the reset
// gets no display. A program of its own, so that the private Xvfb has no client but the test's and the editor's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EditorProbePlugin.h"
#include "X11TestDisplay.h"
#include "kit/window/DesktopScale.h"
#include "kit/window/X11PluginEditor.h"

namespace {

using iplug::window::DesktopScale;
using iplug::window::X11PluginEditor;

TEST(EditorServerReset, TheEditorHoldsTheServerUntilItsHostConnects)
{
  KV_NEED_X_SERVER(x);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
  kvtest::ScopedDesktopDpi desktop(*x, "192");
  kvtest::probe::EditorProbe plugin{iplug::InstanceInfo{}};
  auto editor = X11PluginEditor::Create(plugin, [](int, int) { return true; });
  ASSERT_TRUE(editor);
  EXPECT_FLOAT_EQ(editor->ScreenScale(), 2.0f);
  // The test's connection goes and the host's comes, as a host connects only to show the editor.
  ASSERT_TRUE(x->Reconnect()) << "the host's connection was refused";
  EXPECT_DOUBLE_EQ(DesktopScale(), 2.0) << "the server reset: its resources are gone";

  std::string error;
  EXPECT_TRUE(editor->Attach(x->MakeParent(400, 300), error)) << error;
}

}  // namespace
