// The notes registry on a test clock: project-note times, merges, instance notes, project choice and broadcasts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Clock.h"
#include "NotesRegistry.h"
#include "QuillmarkProcessor.h"

namespace kelvara {
namespace {

// Drives the process-wide notes registry through real processor instances, with time read from a
// field the tests move by hand. Creating a processor puts it in the registry and destroying it
// takes it out, so scopes and resets decide which projects are live. The registry outlives each
// test, and so would a clock or listener left behind in it. Change messages are delivered by an
// explicit dispatch, and the last test runs two threads against the registry at once.
struct CountingListener : juce::ChangeListener {
  int calls = 0;
  void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
};

class Registry : public ::testing::Test {
protected:
  void SetUp() override
  {
    // JUCE takes the thread that first creates the message manager as the message thread, and
    // pending change messages must be dispatched there.
    juce::MessageManager::getInstance();
    setClockForTesting([this] { return now; });
  }
  // The clock function holds a pointer to this fixture, so it must be dropped before the fixture
  // is destroyed.
  void TearDown() override { setClockForTesting({}); }

  int64_t now = 1'000'000;
  NotesRegistry& registry = NotesRegistry::instance();
};

TEST_F(Registry, ProjectNoteTimesRiseStrictlyAndEqualNotesChangeNothing)
{
  QuillmarkProcessor p;
  const juce::String project = p.getProjectId();
  registry.setProjectNote(project, "a");
  EXPECT_EQ(registry.projectNoteTime(project), now);
  registry.setProjectNote(project, "b");
  EXPECT_EQ(registry.projectNoteTime(project), now + 1);
  registry.setProjectNote(project, "b");
  EXPECT_EQ(registry.projectNoteTime(project), now + 1);
  // The clock now reads 995,000 but the last note has 1,000,001, so the next one gets that plus
  // one, 1,000,002.
  now -= 5000;  // the clock went back
  registry.setProjectNote(project, "c");
  EXPECT_EQ(registry.projectNoteTime(project), 1'000'002);
}

TEST_F(Registry, MergeTakesOnlyStrictlyNewerNotes)
{
  QuillmarkProcessor p;
  const juce::String project = p.getProjectId();
  const struct {
    juce::String project;
    const char* note;
    int64_t time;
    const char* expected;
  } steps[] = {
      {project, "first", 100, "first"}, {project, "same time", 100, "first"}, {project, "older", 99, "first"},
      {project, "zero", 0, "first"},    {"", "no project", 500, "first"},     {project, "newer", 101, "newer"},
  };
  // The rows build on each other: after "first" at 100, times 100, 99 and 0 all lose, and 101
  // wins.
  for (const auto& s : steps) {
    registry.mergeProjectNote(s.project, s.note, s.time);
    EXPECT_EQ(registry.projectNote(project), s.expected) << s.note;
  }
}

TEST_F(Registry, ProjectNoteLivesWhileAnInstanceOfItsProjectLives)
{
  auto a = std::make_unique<QuillmarkProcessor>();
  auto b = std::make_unique<QuillmarkProcessor>();
  const juce::String project = a->getProjectId();
  ASSERT_EQ(b->getProjectId(), project) << "a new instance joins the newest instance's project";
  registry.setProjectNote(project, "shared");
  a.reset();
  EXPECT_EQ(registry.projectNote(project), "shared");
  b.reset();
  EXPECT_EQ(registry.projectNote(project), "");
  EXPECT_EQ(registry.projectNoteTime(project), 0);
}

TEST_F(Registry, InstanceNotesBySnapshotAndId)
{
  QuillmarkProcessor a, b;
  b.setTrackName("Bass");
  b.updateTrackProperties({"Host name", juce::Colour(0xFF112233u)});
  EXPECT_TRUE(registry.setInstanceNote(b.instanceId, "low end"));
  // Setting the same note again still returns true: the result tells whether the id was found, not
  // whether the text changed.
  EXPECT_TRUE(registry.setInstanceNote(b.instanceId, "low end"));
  EXPECT_FALSE(registry.setInstanceNote("00000000000000000000000000000000", "x"));
  const std::vector<InstanceInfo> snap = registry.snapshot();
  ASSERT_GE(snap.size(), 2u);
  const InstanceInfo& last = snap.back();
  EXPECT_EQ(last.processor, &b);
  EXPECT_EQ(last.displayName, "Bass");
  EXPECT_EQ(last.colour.getARGB(), 0xFF112233u);
  EXPECT_EQ(last.note, "low end");
}

TEST_F(Registry, NewInstancesJoinTheLastOpenedProject)
{
  QuillmarkProcessor a;
  a.setProjectId("aaaa");
  QuillmarkProcessor b;
  b.setProjectId("bbbb");
  registry.setLastProjectId("aaaa");
  QuillmarkProcessor c;
  EXPECT_EQ(c.getProjectId(), "aaaa");
  // No live instance has this project, so the choice falls back to that of c, which was made last.
  registry.setLastProjectId("gone");
  EXPECT_EQ(registry.currentProjectId(), "aaaa") << "the newest live instance's project";
  EXPECT_TRUE(registry.isProjectLive("bbbb"));
  EXPECT_FALSE(registry.isProjectLive("gone"));
}

TEST_F(Registry, ManyBroadcastsReachAListenerOnce)
{
  CountingListener listener;
  registry.addChangeListener(&listener);
  for (int i = 0; i < 5; ++i) registry.broadcast();
  // Delivers the pending message right here, without a running message loop; the five broadcasts
  // have merged into one.
  registry.dispatchPendingMessages();
  EXPECT_EQ(listener.calls, 1);
  registry.setProjectNote("p", "x");
  registry.dispatchPendingMessages();
  EXPECT_EQ(listener.calls, 2);
  registry.setProjectNote("p", "x");  // unchanged: no broadcast
  registry.dispatchPendingMessages();
  EXPECT_EQ(listener.calls, 2);
  // The registry keeps a plain pointer to the listener, which is about to leave scope.
  registry.removeChangeListener(&listener);
}

// Instances come and go on one thread while another edits and reads through the registry.
TEST_F(Registry, ConcurrentUseKeepsTheLockOrder)
{
  setClockForTesting({});
  // Declared before the thread and destroyed after the join, so the editor can use it throughout.
  QuillmarkProcessor anchor;
  std::atomic<bool> stop{false};
  std::thread editor([&] {
    while (!stop.load()) {
      // An instance may be gone by the time its snapshot entry is reached, so the note is set by
      // id and not through the processor pointer.
      for (const InstanceInfo& info : registry.snapshot()) registry.setInstanceNote(info.instanceId, "n");
      // Random text makes nearly every call a real change, since an equal note would change
      // nothing.
      registry.setProjectNote(anchor.getProjectId(), juce::String(juce::Random::getSystemRandom().nextInt()));
      juce::MemoryBlock state;
      anchor.getStateInformation(state);
    }
  });
  for (int i = 0; i < 200; ++i) {
    QuillmarkProcessor p;
    p.setNote("x" + juce::String(i));
    p.updateTrackProperties({"t", juce::Colours::red});
  }
  // Must come before the join, as the editor loops until it sees this; a deadlock would show as a
  // test that never ends.
  stop = true;
  editor.join();
}

}  // namespace
}  // namespace kelvara
