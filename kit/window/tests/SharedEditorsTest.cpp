// Several editors of one module open at once, as a product used on many tracks has them: they share one X connection
// and one GL context, so the renderer's threads come once; each draws and takes its own input, and closing them in
// any order leaves the others working.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "EditorProbePlugin.h"
#include "X11TestDisplay.h"
#include "kit/window/X11PluginEditor.h"

namespace {

using namespace kvtest::probe;
using iplug::window::X11PluginEditor;
using kvtest::X11TestDisplay;

constexpr int kLampX = int(kLampL) + 10, kLampY = int(kLampT) + 10;

// The process's threads, the renderer's among them.
int ThreadCount()
{
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
}

// A probe instance with its editor in a host's window of its own, side by side with the others (what a window
// covers cannot be read back).
struct OpenEditor {
  OpenEditor(X11TestDisplay& x, int place) : x(x), editor(X11PluginEditor::Create(plugin, nullptr))
  {
    parent = x.MakeParent(320, 200, place * 340, 0);
    std::string error;
    attached = editor->Attach(parent, error);
    EXPECT_TRUE(attached) << error;
  }
  ~OpenEditor() { Close(); }
  void Close()
  {
    editor->Detach();
    if (parent) x.DestroyWindow(parent);
    parent = 0;
  }
  bool Lit() { return plugin.GetParam(kLit)->Bool(); }
  // Runs this editor's frames until the lamp shows the colour.
  bool ShowsLamp(const unsigned char (&rgb)[3])
  {
    return X11TestDisplay::Until(
      [&] {
        const auto p = x.Pixel(editor->WindowId(), kLampX, kLampY);
        return std::abs(p[0] - rgb[0]) <= 1 && std::abs(p[1] - rgb[1]) <= 1 && std::abs(p[2] - rgb[2]) <= 1;
      },
      [&] { editor->OnFrameTimer(); });
  }

  X11TestDisplay& x;
  EditorProbe plugin{iplug::InstanceInfo{}};
  std::unique_ptr<X11PluginEditor> editor;
  unsigned long parent = 0;
  bool attached = false;
};

class SharedEditorsTest : public ::testing::Test {
protected:
  void SetUp() override { setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1); }
};

TEST_F(SharedEditorsTest, TwoEditorsShareOneConnectionAndTheRenderersThreads)
{
  KV_NEED_X_SERVER(x);
  const int before = ThreadCount();
  OpenEditor first(*x, 0);
  ASSERT_TRUE(first.attached);
  ASSERT_TRUE(first.ShowsLamp(kLampOff));
  const int withOne = ThreadCount();

  OpenEditor second(*x, 1);
  ASSERT_TRUE(second.attached);
  ASSERT_TRUE(second.ShowsLamp(kLampOff));
  const int withTwo = ThreadCount();

  EXPECT_EQ(first.editor->ConnectionFd(), second.editor->ConnectionFd());
  // Whatever the renderer starts (a thread per core on a software one, none elsewhere), the second editor does not
  // start it again.
  EXPECT_LT(withTwo - withOne, std::max(withOne - before, 1))
    << "threads: " << before << " before, " << withOne << " with one editor, " << withTwo << " with two";
}

TEST_F(SharedEditorsTest, EachEditorTakesItsOwnClicksWhoeverReadsTheConnection)
{
  KV_NEED_X_SERVER(x);
  OpenEditor first(*x, 0), second(*x, 1);
  ASSERT_TRUE(first.attached && second.attached);
  ASSERT_TRUE(first.ShowsLamp(kLampOff));
  ASSERT_TRUE(second.ShowsLamp(kLampOff));

  // The host's fd callback goes to the first editor only, as a host that calls one handler per readable fd does: the
  // click in the second waits in its queue for its own tick.
  x->Click(second.editor->WindowId(), kLampX, kLampY);
  EXPECT_TRUE(X11TestDisplay::Until([&] { return second.Lit(); },
                                    [&] {
                                      first.editor->OnConnectionReadable();
                                      second.editor->OnFrameTimer();
                                    }));
  EXPECT_FALSE(first.Lit());
  EXPECT_TRUE(second.ShowsLamp(kLampOn));
  EXPECT_TRUE(first.ShowsLamp(kLampOff));

  x->Click(first.editor->WindowId(), kLampX, kLampY);
  EXPECT_TRUE(X11TestDisplay::Until([&] { return first.Lit(); }, [&] { first.editor->OnConnectionReadable(); }));
  EXPECT_TRUE(first.ShowsLamp(kLampOn));
  EXPECT_TRUE(second.Lit());
}

TEST_F(SharedEditorsTest, ClosingEditorsInAnyOrderLeavesTheOthersWorkingAndTheLastFreesTheConnection)
{
  KV_NEED_X_SERVER(x);
  const int before = ThreadCount();
  {
    auto first = std::make_unique<OpenEditor>(*x, 0);
    auto second = std::make_unique<OpenEditor>(*x, 1);
    auto third = std::make_unique<OpenEditor>(*x, 2);
    ASSERT_TRUE(first->attached && second->attached && third->attached);
    for (OpenEditor* e : {first.get(), second.get(), third.get()}) {
      ASSERT_TRUE(e->ShowsLamp(kLampOff));
    }

    // The first goes as a host closes it; the host destroys the second's window before it detaches the editor.
    first.reset();
    x->DestroyWindow(second->parent);
    second->parent = 0;
    second->editor->OnFrameTimer();
    second.reset();

    x->Click(third->editor->WindowId(), kLampX, kLampY);
    EXPECT_TRUE(X11TestDisplay::Until([&] { return third->Lit(); }, [&] { third->editor->OnConnectionReadable(); }));
    EXPECT_TRUE(third->ShowsLamp(kLampOn));
  }
  // With the last editor the connection and the context went, and the renderer's threads with them.
  EXPECT_LE(ThreadCount(), before);

  OpenEditor again(*x, 0);
  ASSERT_TRUE(again.attached);
  EXPECT_TRUE(again.ShowsLamp(kLampOff));
  x->Click(again.editor->WindowId(), kLampX, kLampY);
  EXPECT_TRUE(X11TestDisplay::Until([&] { return again.Lit(); }, [&] { again.editor->OnConnectionReadable(); }));
  EXPECT_TRUE(again.ShowsLamp(kLampOn));
}

}  // namespace
