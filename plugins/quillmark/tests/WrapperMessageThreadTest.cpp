// JUCE's own plug-in message thread, run as its VST3 wrapper runs it, with the wait of vst3/WrapperMessageThread: it
// sleeps while nothing is due yet delivers messages and timers, goes through the wrapper's handover to a host's run
// loop and back, stops at once while it sleeps, and no thread is left once the library shuts down. And the X
// connection the editors open and close on that thread's loop.
#include <gtest/gtest.h>
// The wrapper's thread class needs the GUI module's X11 declarations, as in the wrapper.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "ThreadsInProcess.h"
#include "X11TestDisplay.h"
#include "editor/DisplayConnection.h"
#include "vst3/WrapperMessageThread.h"

namespace kelvara {
namespace {

// Runs fn on the message thread and waits for it.
bool OnMessageThread(std::function<void()> fn)
{
  auto done = std::make_shared<juce::WaitableEvent>();
  juce::MessageManager::callAsync([fn = std::move(fn), done] {
    fn();
    done->signal();
  });
  return done->wait(5000);
}

// How often the message thread went to sleep in 300 ms: about 300 times when it polls every millisecond.
long MessageThreadSleepsIn300Ms()
{
  pid_t thread = 0;
  if (!OnMessageThread([&] { thread = gettid(); })) return -1;
  return test::SleepsIn300Ms({thread});
}

// JUCE's descriptors that a host's run loop would find ready now.
int ReadyDescriptors()
{
  std::vector<pollfd> fds;
  for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds()) fds.push_back({fd, POLLIN, 0});
  return poll(fds.data(), fds.size(), 0);
}

// Asks the thread to stop as the wrapper does and waits for it to end: a thread that is not woken never would, and the
// minute only catches that.
bool StopsWhenAsked(juce::MessageThread& thread)
{
  thread.signalThreadShouldExit();
  if (!thread.waitForThreadToExit(60000)) return false;
  thread.stop();
  return true;
}

TEST(WrapperMessageThread, SleepsUntilThereIsWorkAndStillDeliversIt)
{
  const juce::ScopedJuceInitialiser_GUI library;
  juce::SharedResourcePointer<juce::MessageThread> thread;
  vst3::letWrapperMessageThreadSleep();
  ASSERT_TRUE(OnMessageThread([] {}));
  const long sleeps = MessageThreadSleepsIn300Ms();
  EXPECT_GE(sleeps, 0);
  EXPECT_LT(sleeps, 30);

  // A message posted from another thread, and a timer's ticks.
  bool onWrapperThread = false;
  ASSERT_TRUE(OnMessageThread([&] { onWrapperThread = juce::Thread::getCurrentThread() == &thread.get(); }));
  EXPECT_TRUE(onWrapperThread);
  struct Ticks : juce::Timer {
    juce::WaitableEvent third;
    int count = 0;
    void timerCallback() override
    {
      if (++count < 3) return;
      stopTimer();
      third.signal();
    }
  } ticks;
  ASSERT_TRUE(OnMessageThread([&] { ticks.startTimer(20); }));
  EXPECT_TRUE(ticks.third.wait(5000));
}

TEST(WrapperMessageThread, GoesThroughTheHandoverToAHostRunLoopAndEndsWithTheLibrary)
{
  const std::set<pid_t> before = test::ThreadsBefore();
  {
    const juce::ScopedJuceInitialiser_GUI library;
    juce::SharedResourcePointer<juce::MessageThread> thread;
    vst3::letWrapperMessageThreadSleep();
    ASSERT_TRUE(OnMessageThread([] {}));

    // The wrapper makes the editor under the message manager's lock, then stops its thread for the host's run loop,
    // which from then on serves JUCE's descriptors on this thread: with nothing to do, none of them is ready.
    {
      const juce::MessageManagerLock lock;
      vst3::editorOpened();
    }
    EXPECT_TRUE(StopsWhenAsked(thread.get()));
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    EXPECT_EQ(ReadyDescriptors(), 0);

    // The editor goes and the wrapper starts its thread again: it sleeps as before.
    vst3::editorClosed();
    thread->start();
    ASSERT_TRUE(OnMessageThread([] {}));
    const long sleeps = MessageThreadSleepsIn300Ms();
    EXPECT_GE(sleeps, 0);
    EXPECT_LT(sleeps, 30);

    // Asked to stop while it sleeps (as when the module goes), it stops at once.
    EXPECT_TRUE(StopsWhenAsked(thread.get()));
    thread->start();
  }
  EXPECT_TRUE(test::OnlyThreadsOf(before));
}

// JUCE's loop copies the callbacks of the descriptors that are ready before each round and calls them from the copy.
// The last editor closes while another client's window comes and goes (JUCE's connection watches the root window),
// and a new editor opens at once, as a host's next view does: the round that closes the connection must not go on
// to the X callback of the window system it deleted, which then called XPending on no display.
TEST(DisplayConnection, ClosesWithoutAnXCallbackLeftForTheClosedConnection)
{
  KV_NEED_X_SERVER(server);
  const juce::ScopedJuceInitialiser_GUI library;
  juce::SharedResourcePointer<juce::MessageThread> thread;
  ASSERT_TRUE(OnMessageThread([] { x11::editorOpening(); }));
  const auto connection = [] {
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system ? system->getDisplay() : nullptr;
  };
  int juceFd = -1;
  ASSERT_TRUE(OnMessageThread([&] { juceFd = connection() ? XConnectionNumber(connection()) : -1; }));
  ASSERT_GE(juceFd, 0);

  // A descriptor of the test's holds the loop inside a round until JUCE's connection has events waiting, then the
  // editor goes and the next one is asked for, both on the message thread.
  int held[2];
  ASSERT_EQ(pipe2(held, O_CLOEXEC), 0);
  juce::WaitableEvent entered, go;
  juce::LinuxEventLoop::registerFdCallback(held[0], [&](int fd) {
    char c = 0;
    [[maybe_unused]] const ssize_t n = read(fd, &c, 1);
    entered.signal();
    go.wait(10000);
    x11::editorClosed();
    juce::MessageManager::callAsync([] { x11::editorOpening(); });
  });
  ASSERT_EQ(write(held[1], "x", 1), 1);
  ASSERT_TRUE(entered.wait(5000));
  ::Display* other = server->Display();
  XDestroyWindow(other, XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0));
  XSync(other, False);
  pollfd events{juceFd, POLLIN, 0};
  ASSERT_EQ(poll(&events, 1, 5000), 1);
  go.signal();

  // The editor that opened meanwhile keeps the connection; once it goes too, the connection closes.
  ASSERT_TRUE(OnMessageThread([] {}));
  bool open = false;
  ASSERT_TRUE(OnMessageThread([&] { open = connection() != nullptr; }));
  EXPECT_TRUE(open);
  ASSERT_TRUE(OnMessageThread([] { x11::editorClosed(); }));
  EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return OnMessageThread([&] { open = connection() != nullptr; }) && !open; },
                                            [] {}));
  EXPECT_FALSE(x11::displayWanted());
  juce::LinuxEventLoop::unregisterFdCallback(held[0]);
  close(held[0]);
  close(held[1]);
}

// A host's call that deletes the last editor while JUCE's own thread runs its messages (a host without a run loop):
// the connection is closed on the host's thread before the call returns, never by JUCE's thread meanwhile, which
// first lets go of the connection's events.
TEST(DisplayConnection, ClosesInsideTheHostsCallThatRemovedTheLastEditor)
{
  KV_NEED_X_SERVER(server);
  const juce::ScopedJuceInitialiser_GUI library;
  juce::SharedResourcePointer<juce::MessageThread> thread;
  ASSERT_TRUE(OnMessageThread([] { x11::editorOpening(); }));
  for (int round = 0; round < 20; ++round) {
    ::Display* other = server->Display();
    XDestroyWindow(other, XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0));
    XSync(other, False);
    {
      const x11::EditorRemoval removal;
      const juce::MessageManagerLock lock;
      x11::editorClosed();
    }
    EXPECT_FALSE(x11::displayWanted()) << "round " << round;
    bool open = true;
    ASSERT_TRUE(OnMessageThread([&] {
      auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
      open = system && system->getDisplay();
    }));
    EXPECT_FALSE(open);
    const juce::MessageManagerLock lock;
    x11::editorOpening();
  }
  ASSERT_TRUE(OnMessageThread([] { x11::editorClosed(); }));
}

}  // namespace
}  // namespace kelvara
