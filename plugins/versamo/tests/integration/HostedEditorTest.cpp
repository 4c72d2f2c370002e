// This tree's Orbestin in both formats loaded into a slot through the real loader, its own editor shown in a hosted
// editor window on a private X server: titled after its place, as large as the editor inside, drawn from the
// idle tick, hidden by the close box, reopened, and unloaded while open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KVVersamo.h"
#include "PageTexts.h"
#include "X11TestDisplay.h"

// Last: Xlib's macros clash with the kit's names.
#include <X11/Xlib.h>

namespace {

std::vector<unsigned long> WindowsTitled(kvtest::X11TestDisplay& server, const std::string& title)
{
  Display* d = server.Display();
  XSync(d, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<unsigned long> found;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i)
    if (server.Title(children[i]) == title) found.push_back(children[i]);
  if (children) XFree(children);
  return found;
}

struct Format {
  const char* name;
  pc::PluginRef ref;
};

class HostedEditor : public ::testing::TestWithParam<Format> {};

TEST_P(HostedEditor, OrbestinsEditorOpensClosesAndReopensInItsWindow)
{
  KV_NEED_X_SERVER(server);
  KVVersamo plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();

  plug.LoadIntoSlot(0, 0, GetParam().ref);
  ASSERT_STREQ(plug.StatusText(), pc::status::kPluginLoaded) << plug.Engine().GetSlotInfo(0, 0).error;
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0));
  const std::string title = "KV Orbestin  (Chain A, Slot 1)";
  std::vector<unsigned long> windows = WindowsTitled(*server, title);
  ASSERT_EQ(windows.size(), 1u);
  const unsigned long window = windows[0];
  const unsigned long editor = server->OnlyChild(window);
  ASSERT_NE(editor, 0u) << "the editor is not embedded in the window";
  const std::array<int, 2> size = server->Size(window);
  EXPECT_EQ(server->Size(editor), size);
  EXPECT_GE(size[0], 100);
  EXPECT_GE(size[1], 50);

  // The editor draws from the timers the idle tick serves.
  EXPECT_TRUE(kvtest::X11TestDisplay::Until(
      [&] {
        const auto p = server->Pixel(window, size[0] / 2, size[1] / 2);
        return p[0] + p[1] + p[2] > 0;
      },
      [&] { plug.OnIdle(); }))
      << "nothing drawn";

  server->RequestClose(window);
  ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return !plug.IsPluginEditorOpen(0, 0); }, [&] { plug.OnIdle(); }));
  EXPECT_TRUE(WindowsTitled(*server, title).empty());

  plug.OpenPluginEditor(0, 0);
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0));
  windows = WindowsTitled(*server, title);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(server->Size(windows[0]), size);
  for (int i = 0; i < 3; ++i) plug.OnIdle();

  // Unloading while the editor is open closes it first.
  plug.Engine().ClearSlot(0, 0);
  EXPECT_FALSE(plug.IsPluginEditorOpen(0, 0));
  EXPECT_TRUE(WindowsTitled(*server, title).empty());
  plug.OnIdle();
}

INSTANTIATE_TEST_SUITE_P(Both, HostedEditor,
                         ::testing::Values(Format{"Vst3", {pc::kFormatVst3, KV_ORBESTIN_VST3, "", "", "", ""}},
                                           Format{"Clap", {pc::kFormatClap, KV_ORBESTIN_CLAP, "", "", "", ""}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
