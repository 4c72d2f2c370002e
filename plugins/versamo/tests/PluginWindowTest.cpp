// Hosted editor windows on a private X server: one window per slot titled after the plug-in and its place, sized
// to the editor, transient for Versamo's editor, hidden by its close box and gone at the next idle tick, closed
// before its plug-in goes; and this tree's plug-ins in both formats shown in them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "FakePlugin.h"
#include "KVVersamo.h"
#include "PageTexts.h"
#include "PluginWindow.h"
#include "X11TestDisplay.h"

// Last: Xlib's macros clash with the kit's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using pc::test::FakeLoader;
using pc::test::FakePlugin;
using pc::test::Ref;

bool IsMapped(kvtest::X11TestDisplay& server, unsigned long window)
{
  XWindowAttributes a{};
  return XGetWindowAttributes(server.Display(), window, &a) && a.map_state == IsViewable;
}

class PluginWindows : public ::testing::Test {
protected:
  std::shared_ptr<FakeLoader> fakes = std::make_shared<FakeLoader>();
  KVVersamo plug{iplug::InstanceInfo{}, pc::test::MakeLoader(fakes)};
  std::shared_ptr<FakePlugin> Fake(size_t i) { return fakes->made.at(i).lock(); }
};

TEST_F(PluginWindows, OneWindowPerSlotSizedToItsEditorAndFollowingItsRequests)
{
  KV_NEED_X_SERVER(server);
  plug.LoadIntoSlot(3, 7, Ref("editor50x20"));
  EXPECT_STREQ(plug.StatusText(), pc::status::kPluginLoaded);
  ASSERT_TRUE(plug.IsPluginEditorOpen(3, 7));
  const std::vector<unsigned long> windows = server->TopLevelWindowsTitled("Fake editor50x20  (Chain D, Slot 8)");
  ASSERT_EQ(windows.size(), 1u);
  const unsigned long window = windows[0];
  EXPECT_EQ(Fake(0)->editorParent, window);
  // Too small an editor gets the least window.
  EXPECT_EQ(server->Size(window), (std::array<int, 2>{100, 50}));

  // A second click brings the same window to the front.
  plug.OpenPluginEditor(3, 7);
  EXPECT_EQ(Fake(0)->editorOpenings, 1);
  EXPECT_EQ(server->TopLevelWindowsTitled("Fake editor50x20  (Chain D, Slot 8)").size(), 1u);

  // Asked from another thread, applied by the window on the UI thread at the next idle tick, without limits.
  std::thread([fake = Fake(0)] { fake->onResizeRequest(640, 480); }).join();
  EXPECT_EQ(server->Size(window), (std::array<int, 2>{100, 50}));
  // The window's own connection sends the resize; this test's connection sees it once the server has done it.
  EXPECT_TRUE(kvtest::X11TestDisplay::Until(
      [&] { return server->Size(window) == std::array<int, 2>{640, 480}; }, [&] { plug.OnIdle(); }));
}

TEST_F(PluginWindows, TheCloseBoxHidesTheWindowAndTheIdleTickClosesTheEditor)
{
  KV_NEED_X_SERVER(server);
  plug.LoadIntoSlot(0, 0, Ref("editor300x200"));
  const std::string title = "Fake editor300x200  (Chain A, Slot 1)";
  ASSERT_EQ(server->TopLevelWindowsTitled(title).size(), 1u);
  const unsigned long window = server->TopLevelWindowsTitled(title)[0];
  EXPECT_TRUE(IsMapped(*server, window));

  server->RequestClose(window);
  ASSERT_TRUE(kvtest::X11TestDisplay::Until([&] { return !plug.IsPluginEditorOpen(0, 0); }, [&] { plug.OnIdle(); }));
  EXPECT_EQ(Fake(0)->editorClosings, 1);
  EXPECT_TRUE(server->TopLevelWindowsTitled(title).empty());

  // Clicking the slot again opens a new window with a freshly opened editor.
  plug.OpenPluginEditor(0, 0);
  EXPECT_EQ(Fake(0)->editorOpenings, 2);
  ASSERT_EQ(server->TopLevelWindowsTitled(title).size(), 1u);
  EXPECT_EQ(server->Size(server->TopLevelWindowsTitled(title)[0]), (std::array<int, 2>{300, 200}));
}

TEST_F(PluginWindows, AWindowClosesBeforeItsSlotChangesAndWhenABlindTestStarts)
{
  KV_NEED_X_SERVER(server);
  plug.LoadIntoSlot(0, 0, Ref("editor300x200"));
  plug.LoadIntoSlot(1, 0, Ref("editor200x100"));
  std::weak_ptr<FakePlugin> first = Fake(0);
  ASSERT_TRUE(plug.IsPluginEditorOpen(0, 0));

  // Unloading while the editor is open: the editor closes, then the plug-in goes.
  plug.Engine().ClearSlot(0, 0);
  EXPECT_FALSE(plug.IsPluginEditorOpen(0, 0));
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(server->TopLevelWindowsTitled("Fake editor300x200  (Chain A, Slot 1)").empty());

  // A swap closes the windows of both slots.
  plug.Engine().SwapSlots(1, 0, 2, 5);
  EXPECT_FALSE(plug.IsPluginEditorOpen(1, 0));
  EXPECT_EQ(Fake(1)->editorClosings, 1);

  plug.OpenPluginEditor(2, 5);
  ASSERT_TRUE(plug.IsPluginEditorOpen(2, 5));
  plug.ToggleBlindTest();
  EXPECT_FALSE(plug.IsPluginEditorOpen(2, 5));
  plug.ToggleBlindTest();  // the reveal opens nothing again
  EXPECT_FALSE(plug.IsPluginEditorOpen(2, 5));
}

TEST_F(PluginWindows, TheWindowIsTransientForTheTopLevelWindowOfVersamosEditor)
{
  KV_NEED_X_SERVER(server);
  Display* d = server->Display();
  const unsigned long frame = server->MakeParent(1000, 760);
  // The editor draws in a child of the host's frame, as an embedded view does.
  const Window editor = XCreateSimpleWindow(d, frame, 0, 0, 1000, 760, 0, 0, 0);
  XMapWindow(d, editor);
  XSync(d, False);
  plug.Engine().LoadPlugin(0, 0, Ref("editor300x200"), nullptr, false);
  auto window = pc::PluginWindow::Create(plug.Engine().GetSlotPlugin(0, 0), "Owned", editor);
  ASSERT_TRUE(window);
  const std::vector<unsigned long> made = server->TopLevelWindowsTitled("Owned");
  ASSERT_EQ(made.size(), 1u);
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(d, made[0], &owner));
  EXPECT_EQ(owner, frame);

  window.reset();

  // Under a window manager the application's window sits in the manager's frame and carries WM_STATE: it is the
  // owner, not the frame.
  const Window client = XCreateSimpleWindow(d, frame, 0, 0, 1000, 760, 0, 0, 0);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const long state[2] = {1, 0};  // normal, no icon
  XChangeProperty(d, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
  XReparentWindow(d, editor, client, 0, 0);
  XSync(d, False);
  window = pc::PluginWindow::Create(plug.Engine().GetSlotPlugin(0, 0), "Managed", editor);
  ASSERT_TRUE(window);
  ASSERT_EQ(server->TopLevelWindowsTitled("Managed").size(), 1u);
  ASSERT_TRUE(XGetTransientForHint(d, server->TopLevelWindowsTitled("Managed")[0], &owner));
  EXPECT_EQ(owner, client);

  // A window of Versamo's editor that has gone already gives an unowned window, not an X error.
  XDestroyWindow(d, editor);
  XSync(d, False);
  window.reset();
  plug.Engine().ClearSlot(0, 0);
  plug.Engine().LoadPlugin(0, 0, Ref("editor300x200"), nullptr, false);
  window = pc::PluginWindow::Create(plug.Engine().GetSlotPlugin(0, 0), "Orphan", editor);
  ASSERT_TRUE(window);
  server->DestroyWindow(frame);
}

TEST_F(PluginWindows, NoWindowWithoutAnEditorOrAPlugin)
{
  KV_NEED_X_SERVER(server);
  plug.OpenPluginEditor(0, 0);  // an empty slot: nothing at all
  EXPECT_EQ(plug.StatusText(), nullptr);
  plug.LoadIntoSlot(0, 1, Ref("gain2"));
  EXPECT_STREQ(plug.StatusText(), pc::status::kNoEditor);
  EXPECT_FALSE(plug.IsPluginEditorOpen(0, 1));
  EXPECT_EQ(pc::PluginWindow::Create(nullptr, "None", 0), nullptr);
}

}  // namespace
