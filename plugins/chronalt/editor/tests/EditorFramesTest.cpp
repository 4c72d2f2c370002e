// What an open editor draws and when: a frame only when its picture changes (about one a second while the clock
// counts, none while it waits or is paused), and the team page's answers and sync warnings where the user looks.
#include <chrono>
#include <thread>

#include "EditorFixture.h"
#include "Files.h"

namespace chronalt::test {
namespace {

// Amber text, its antialiased edges included: warm, well apart from the page's greys and cyan.
bool Amberish(std::array<uint8_t, 4> p) { return p[0] > 120 && p[0] > p[2] + 70 && p[1] > p[2] + 20; }

class EditorFrames : public ChronaltEditor {
protected:
  // Frames drawn over the given seconds of idle ticks every 1/8 s (exact in binary, so every tick counts).
  int FramesOver(double seconds)
  {
    int frames = 0;
    for (double t = 0.0; t < seconds; t += 0.125) {
      gSteady += 0.125;
      gWall += 0.125;
      plug->OnIdle();
      if (editor->Render(false)) ++frames;
    }
    return frames;
  }
  void View(bool compact, bool overlay, int page)
  {
    plug->compact = compact;
    plug->overlayOpen = overlay;
    plug->overlayPage = page;
    plug->ApplyView();
    Tick();
    Render();
  }
  // Ticks until the team file's worker has answered, for at most 10 s of real time.
  bool TickUntil(const std::function<bool()>& done)
  {
    for (int i = 0; i < 2000 && !done(); ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

TEST_F(EditorFrames, CountingDrawsOnlyTheFramesItsDigitsNeed)
{
  Open();
  SetParam(kCountOnTransport, 0);
  SetParam(kCountOnAudio, 0);  // counting continuously
  const struct {
    const char* view;
    bool compact, overlay;
    int page;
    bool earnings, countdown;
    int atMost;
  } cases[] = {
      {"main page", false, false, 0, false, false, 4},
      {"earnings at 50 an hour: the seconds and a cent every 0.72 s", false, false, 0, true, false, 8},
      {"countdown with its budget bar", false, false, 0, false, true, 5},
      {"compact view", true, false, 0, false, false, 4},
      {"work log", false, true, 1, false, false, 4},
      {"team page", false, true, 2, false, false, 4},
      {"settings page: no running time on it", false, true, 0, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    plug->SetShowEarnings(c.earnings);
    SetParam(kCountdownMode, c.countdown ? 1 : 0);
    SetParam(kTimeBudget, 1);
    View(c.compact, c.overlay, c.page);
    const int frames = FramesOver(3.0);  // 24 ticks
    EXPECT_LE(frames, c.atMost);
    if (c.atMost > 0) {
      EXPECT_GE(frames, 2);
    }
  }
  // Not counting: paused, or waiting for activity that does not come.
  View(false, false, 0);
  SetParam(kTimerRunning, 0);
  Tick();
  Render();
  EXPECT_EQ(FramesOver(3.0), 0);
  SetParam(kTimerRunning, 1);
  SetParam(kCountOnAudio, 1);
  Tick();
  Render();
  EXPECT_EQ(FramesOver(3.0), 0);
}

// CREATE, JOIN and UNLINK answer on the team page itself, for as long as the status shows.
TEST_F(EditorFrames, TheTeamPageShowsTheAnswerToItsButtons)
{
  Open();
  View(false, true, 2);
  const auto amber = Amberish;
  EXPECT_EQ(Count(60, 360, 720, 16, amber), 0);
  const std::string thesis = folder.Path() + "/thesis.chronalt";
  ASSERT_TRUE(WriteFileAtomic(thesis, "my thesis\n"));
  plug->JoinTeamFile(thesis);
  ASSERT_TRUE(TickUntil([&] { return plug->StatusText() != nullptr; }));
  EXPECT_STREQ(plug->StatusText(), "THIS IS NOT A CHRONALT TEAM FILE");
  Render();
  EXPECT_GT(Count(60, 360, 720, 16, amber), 150);
  gSteady += 4.0;  // the status is gone after 4 s, and with it the line
  Tick();
  Render();
  EXPECT_EQ(Count(60, 360, 720, 16, amber), 0);

  plug->CreateTeamFile(folder.Path() + "/band");
  ASSERT_TRUE(TickUntil([&] { return plug->StatusText() != nullptr; }));
  EXPECT_STREQ(plug->StatusText(), "TEAM FILE CREATED");
  Render();
  EXPECT_GT(Count(60, 360, 720, 16, amber), 150);
}

// While the last sync failed, neither the team page's dot nor the footer's "TEAM SYNC ON" look as if all were well.
TEST_F(EditorFrames, AFailedSyncShowsInAmber)
{
  Open();
  const std::string team = folder.Path() + "/band.chronalt";
  plug->CreateTeamFile(team);
  ASSERT_TRUE(TickUntil([&] { return plug->TeamStatus().rfind("Synced", 0) == 0; }));
  View(false, true, 2);
  const auto amber = Amberish;
  const auto cyan = Near(62, 232, 242, 12);
  EXPECT_TRUE(cyan(Pixel(392, 238)));
  EXPECT_EQ(Count(46, 412, 200, 16, amber), 0);
  EXPECT_EQ(Count(60, 310, 360, 16, amber), 0);

  // The file's folder goes away: the next sync cannot write.
  ASSERT_EQ(::rename(folder.Path().c_str(), (folder.Path() + "-gone").c_str()), 0);
  const bool failed = TickUntil([&] { return plug->TeamSyncFailed(); });
  ::rename((folder.Path() + "-gone").c_str(), folder.Path().c_str());
  ASSERT_TRUE(failed);
  plug->ShowStatus(nullptr);
  Tick();
  Render();
  EXPECT_TRUE(amber(Pixel(392, 238)));
  EXPECT_GT(Count(46, 412, 200, 16, amber), 100);  // "TEAM SYNC ON"
  EXPECT_GT(Count(60, 310, 360, 16, amber), 100);  // the sync line says why
  EXPECT_NE(plug->TeamStatus().find("Cannot"), std::string::npos) << plug->TeamStatus();

  ASSERT_TRUE(TickUntil([&] { return !plug->TeamSyncFailed(); }));  // the folder is back
  Render();
  EXPECT_TRUE(cyan(Pixel(392, 238)));
  EXPECT_EQ(Count(46, 412, 200, 16, amber), 0);
}

}  // namespace
}  // namespace chronalt::test
