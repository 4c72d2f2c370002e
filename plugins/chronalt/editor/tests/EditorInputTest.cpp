// The editor's controls driven by synthetic pointer events and typed text on a live instance.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "EditorFixture.h"
#include "Files.h"
#include "platform/FileDialog.h"

namespace chronalt::test {
namespace {

class ChronaltEditorInput : public ChronaltEditor {
protected:
  // The settings page open with the countdown on, so the budget controls take the mouse.
  void OpenSettings()
  {
    Open();
    SetParam(kCountdownMode, 1);
    Tick();
    Click(690, 330);
    ASSERT_TRUE(plug->overlayOpen);
  }
  // The overlay on the work log page with n entries made by + ADD ENTRY.
  void OpenWorkLog(int n)
  {
    Open();
    for (int i = 0; i < n; ++i) {
      gWall += 7200;
      plug->AddEntry();
    }
    Click(690, 330);
    Click(TabGeometry().x[1] + 4, 99);
    Render();
  }
};

TEST_F(ChronaltEditorInput, TimerButtonIsAHostEditOnRelease)
{
  Open();
  ASSERT_EQ(Param(kTimerRunning), 1.0);
  const iplug::igraphics::IMouseMod mod(true);
  G().OnMouseDown(300, 330, mod);
  G().OnMouseUp(300, 420, mod);  // released outside the button: nothing
  EXPECT_EQ(Param(kTimerRunning), 1.0);
  EXPECT_TRUE(host.performed.empty());
  Click(300, 330);
  EXPECT_EQ(Param(kTimerRunning), 0.0);
  ASSERT_FALSE(host.performed.empty());
  EXPECT_EQ(host.performed.back(), std::make_pair(int(kTimerRunning), 0.0));
  Click(300, 330);
  EXPECT_EQ(Param(kTimerRunning), 1.0);
}

TEST_F(ChronaltEditorInput, SteppersStepWithShiftWheelAndDoubleClick)
{
  OpenSettings();
  struct Case {
    int param;
    float minusX, plusX, y;
    double start, step, bigStep;
  };
  const Case cases[] = {
      {kHourlyRate, 650, 761, 162, 50, 1, 10},
      {kIdlePause, 298, 379, 226, 5, 1, 5},
      {kTimeBudget, 650, 761, 334, 10, 1.0 / 60.0, 1},
  };
  for (const Case& c : cases) {
    SetParam(c.param, c.start);
    Click(c.plusX, c.y);
    EXPECT_NEAR(Param(c.param), c.start + c.step, 1e-9) << c.param;
    Click(c.plusX, c.y, true);
    EXPECT_NEAR(Param(c.param), c.start + c.step + c.bigStep, 1e-9) << c.param;
    Click(c.minusX, c.y, true);
    Click(c.minusX, c.y);
    EXPECT_NEAR(Param(c.param), c.start, 1e-9) << c.param;
    // A wheel notch over the middle steps like a click on a cell; a double click in a cell is one more step.
    Wheel((c.minusX + c.plusX) / 2, c.y, 1.f);
    EXPECT_NEAR(Param(c.param), c.start + c.step, 1e-9) << c.param;
    Wheel((c.minusX + c.plusX) / 2, c.y, -1.f, true);
    EXPECT_NEAR(Param(c.param), c.start + c.step - c.bigStep, 1e-9) << c.param;
    G().OnMouseDblClick(c.plusX, c.y, iplug::igraphics::IMouseMod(true));
    EXPECT_NEAR(Param(c.param), c.start + 2 * c.step - c.bigStep, 1e-9) << c.param;
  }

  // The money stepper takes the time stepper's place once the unit is Money (at the next update).
  Click(600, 334);
  EXPECT_EQ(Param(kBudgetUnit), 1.0);
  Tick();
  EXPECT_TRUE(Tagged(kControlTagTimeBudget)->IsHidden());
  EXPECT_FALSE(Tagged(kControlTagMoneyBudget)->IsHidden());
  SetParam(kMoneyBudget, 0);
  Click(761, 334, true);
  EXPECT_EQ(Param(kMoneyBudget), 100);
  Click(761, 334);
  EXPECT_EQ(Param(kMoneyBudget), 101);

  // With the countdown off the budget controls are disabled and ignore the mouse.
  SetParam(kCountdownMode, 0);
  Tick();
  EXPECT_TRUE(Tagged(kControlTagMoneyBudget)->IsDisabled());
  Click(761, 334);
  EXPECT_EQ(Param(kMoneyBudget), 101);
}

TEST_F(ChronaltEditorInput, TypedValues)
{
  OpenSettings();
  struct Case {
    float x, y;
    int param;
    const char* typed;
    double before, after;
  };
  const Case cases[] = {
      // The rate keeps the parameter's whole-number step.
      {700, 162, kHourlyRate, "1,5", 50, 2},     {700, 162, kHourlyRate, "1.500", 50, 1000},
      {700, 162, kHourlyRate, "-5", 50, 50},     {700, 162, kHourlyRate, "abc", 50, 50},
      {700, 162, kHourlyRate, "75,555", 50, 1000}, {700, 162, kHourlyRate, "\u20AC 80", 50, 80},
      {700, 334, kTimeBudget, "1:30", 0, 1.5},   {700, 334, kTimeBudget, "1h30", 0, 1.5},
      {700, 334, kTimeBudget, "90m", 0, 1.5},    {700, 334, kTimeBudget, "1.5", 0, 1.5},
      {700, 334, kTimeBudget, "1:60", 2, 2},     {700, 334, kTimeBudget, "0", 2, 0},
      {340, 226, kIdlePause, "12", 5, 12},       {340, 226, kIdlePause, "99", 5, 60},
  };
  for (const Case& c : cases) {
    SetParam(c.param, c.before);
    Click(c.x, c.y);  // the middle opens the text entry
    EXPECT_TRUE(G().IsInTextEntry()) << c.typed;
    Type(c.typed);
    EXPECT_FALSE(G().IsInTextEntry()) << c.typed;
    EXPECT_NEAR(Param(c.param), c.after, 1e-9) << c.typed;
  }
}

TEST_F(ChronaltEditorInput, ResetConfirmsWithinThirtyUpdates)
{
  OpenSettings();
  plug->AddEntry();
  ASSERT_EQ(plug->CopyWorkLog().entries.size(), 1u);
  auto* reset = Tagged<ResetControl>(kControlTagReset);
  Click(700, 258);
  EXPECT_TRUE(reset->Armed());
  for (int i = 0; i < 31; ++i) Tick();
  EXPECT_FALSE(reset->Armed());
  Click(700, 258);  // armed again, not confirmed
  EXPECT_EQ(plug->CopyWorkLog().entries.size(), 1u);
  Tick();
  Click(700, 258);
  EXPECT_FALSE(reset->Armed());
  EXPECT_TRUE(plug->CopyWorkLog().entries.empty());
}

TEST_F(ChronaltEditorInput, SegmentsAndTogglesActOnPress)
{
  OpenSettings();
  Click(212, 290);
  EXPECT_EQ(Param(kDateFormat), 0);
  Click(391.9f, 290);
  EXPECT_EQ(Param(kDateFormat), 2);
  Click(700, 194);  // currency: the third of four segments
  EXPECT_EQ(Param(kCurrency), 2);
  auto* dates = At<SegmentedControl>(300, 290);
  ASSERT_NE(dates, nullptr);
  EXPECT_EQ(dates->SegmentAt(100), 0);
  EXPECT_EQ(dates->SegmentAt(500), 2);

  // A toggle flips on press, whatever happens to the release.
  const iplug::igraphics::IMouseMod mod(true);
  G().OnMouseDown(369, 162, mod);
  EXPECT_EQ(Param(kCountOnTransport), 0);
  G().OnMouseUp(100, 440, mod);
  EXPECT_EQ(Param(kCountOnTransport), 0);
  Click(343, 194);  // inside the grown click target left of the pill
  EXPECT_EQ(Param(kCountOnAudio), 0);
}

TEST_F(ChronaltEditorInput, ProjectNameFieldUnlessEarningsShown)
{
  Open();
  Click(690, 150);
  EXPECT_TRUE(G().IsInTextEntry());
  Type("  Night Drive ");
  EXPECT_EQ(plug->ProjectName(), "Night Drive");
  EXPECT_TRUE(plug->CustomName());
  Click(690, 150);  // an emptied field returns to the name from the host
  for (int i = 0; i < 12; ++i) G().OnKeyDown(0, 0, iplug::igraphics::IKeyPress("", iplug::igraphics::kVK_BACK));
  Type("");
  EXPECT_FALSE(plug->CustomName());
  EXPECT_EQ(plug->ProjectName(), "");
  Click(769, 105);  // the eye shows the earnings
  EXPECT_TRUE(plug->ShowEarnings());
  Render();
  EXPECT_GT(Count(600, 140, 180, 70, Near(255, 183, 74, 10)), 200);  // the amount in amber
  G().OnMouseOut();
  Click(690, 150);
  EXPECT_FALSE(G().IsInTextEntry());
}

TEST_F(ChronaltEditorInput, CellEditsGoToTheEntryShown)
{
  OpenWorkLog(3);
  const std::vector<LogEntry> before = plug->CopyWorkLog().entries;
  ASSERT_EQ(before.size(), 3u);
  // The top row is the newest entry. A date or duration cell opens nothing.
  Click(100, 159);
  EXPECT_FALSE(G().IsInTextEntry());
  Click(420, 159);
  EXPECT_FALSE(G().IsInTextEntry());
  Click(600, 159);
  EXPECT_TRUE(G().IsInTextEntry());
  Type("mixing");
  Click(200, 185);
  Type("Ana");
  const WorkLog after = plug->CopyWorkLog();
  EXPECT_EQ(after.Find(before[2].id)->comment, "mixing");
  EXPECT_EQ(after.Find(before[1].id)->person, "Ana");
  // A rejected time leaves the entry as it was and says why.
  Click(300, 159);
  Type("soon");
  EXPECT_EQ(plug->CopyWorkLog().Find(before[2].id)->start, before[2].start);
  EXPECT_STREQ(plug->StatusText(), "PLEASE ENTER A TIME LIKE 14:30");

  // The bin icon marks the entry deleted; it leaves the list until SHOW DELETED.
  Render();
  Click(764, 159);
  EXPECT_TRUE(plug->CopyWorkLog().Find(before[2].id)->deleted);
  EXPECT_EQ(Overlay().Refresh().entries.size(), 2u);
  Click(250, 350);
  EXPECT_EQ(Overlay().Refresh().entries.size(), 3u);
}

TEST_F(ChronaltEditorInput, WorkLogAndAlbumScrolling)
{
  OpenWorkLog(10);
  for (int i = 0; i < 6; ++i) Wheel(400, 250, -1.f);
  EXPECT_EQ(Overlay().ViewState().scroll, 6);
  Render();  // the draw keeps the last seven entries in view
  EXPECT_EQ(Overlay().ViewState().scroll, 3);
  for (int i = 0; i < 5; ++i) Wheel(400, 250, 1.f);
  EXPECT_EQ(Overlay().ViewState().scroll, 0);
  // + ADD ENTRY lists the new entry first.
  Wheel(400, 250, -1.f);
  Click(100, 350);
  EXPECT_EQ(Overlay().ViewState().scroll, 0);
  // The album page scrolls only within its songs; without an album there are none.
  Click(TabGeometry().x[3] + 4, 99);
  Render();
  Wheel(600, 250, -1.f);
  EXPECT_EQ(Overlay().ViewState().albumScroll, 0);
}

TEST_F(ChronaltEditorInput, TeamNameEntryAndUnlinkNeedsALink)
{
  Open();
  Click(690, 330);
  Click(TabGeometry().x[2] + 4, 99);
  Render();
  Click(300, 165);
  EXPECT_TRUE(G().IsInTextEntry());
  Type("  Ana ");
  EXPECT_EQ(plug->UserName(), "Ana");
  Click(350, 280);  // UNLINK without a team file: nothing
  EXPECT_EQ(plug->StatusText(), nullptr);
}

// CREATE and JOIN ask the desktop's file dialog (here a stand-in program that notes its arguments and answers what
// the test says) and link the chosen team file; a cancelled dialog changes nothing.
TEST_F(ChronaltEditorInput, CreateAndJoinAskTheFileDialogAndLinkTheTeamFile)
{
  const std::string script = folder.Path() + "/dialog", args = folder.Path() + "/args";
  ASSERT_TRUE(WriteFileAtomic(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + args + "\"\nprintf '%s\\n' \"$KV_TEST_ANSWER\"\n"));
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  kv::platform::SetDialogProgram(script);
  Open();
  plug->SetCustomProjectName("Night/Drive");
  Click(690, 330);
  Click(TabGeometry().x[2] + 4, 99);
  Render();
  const auto ask = [&](float x, const std::string& answer) {
    setenv("KV_TEST_ANSWER", answer.c_str(), 1);
    plug->ShowStatus(nullptr);
    Click(x, 282);
    bool answered = false;
    for (int i = 0; i < 1000 && !answered; ++i) {
      answered = G().PollFileDialogs();
      if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(answered);
    std::string told;
    ReadFileToString(args, told);
    // The team file's status arrives from its worker on a later tick.
    for (int i = 0; i < 1000 && !answer.empty() && !plug->StatusText(); ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return told;
  };

  const std::string created = ask(120, folder.Path() + "/band");
  EXPECT_NE(created.find("--save\n"), std::string::npos) << created;
  EXPECT_NE(created.find("--filename=Night-Drive.chronalt\n"), std::string::npos) << created;
  EXPECT_NE(created.find("--file-filter=*.chronalt\n"), std::string::npos) << created;
  EXPECT_STREQ(plug->StatusText(), "TEAM FILE CREATED");
  EXPECT_EQ(plug->TeamFilePath(), folder.Path() + "/band.chronalt");

  plug->UnlinkTeam();
  const std::string joined = ask(236, folder.Path() + "/band.chronalt");
  EXPECT_EQ(joined.find("--save"), std::string::npos) << joined;
  EXPECT_NE(joined.find("--file-filter=*.chronalt\n"), std::string::npos) << joined;
  EXPECT_STREQ(plug->StatusText(), "JOINED THE TEAM FILE");
  EXPECT_EQ(plug->TeamFilePath(), folder.Path() + "/band.chronalt");

  for (float x : {120.f, 236.f}) {  // cancelled: nothing happens
    ask(x, "");
    EXPECT_EQ(plug->StatusText(), nullptr);
    EXPECT_EQ(plug->TeamFilePath(), folder.Path() + "/band.chronalt");
  }
  kv::platform::SetDialogProgram("zenity");
}

}  // namespace
}  // namespace chronalt::test
