// What the pages say, in English and German, decided apart from drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "EditorPainters.h"
#include "LocalTime.h"
#include "MainPageText.h"
#include "OverlayText.h"
#include "Translations.h"

namespace chronalt {
namespace {

// Checks the words, tones, bar fills and scroll positions the pages show, from plain DisplayState,
// OverlayState, LogEntry and AboutData values, with no editor opened. The tests fill in a state,
// pass it to a text function and compare the result. The language is no argument of those
// functions: SaveLanguageSetting sets it for the calls that follow, so it is state shared between
// tests. The fixture therefore selects English before and after each test, and a test may switch
// to German in between.
class ChronaltEditorText : public ::testing::Test {
protected:
  void SetUp() override { SaveLanguageSetting(kLanguageEnglish, ""); }
  // Needed by tests that end in German, such as the header and footer one; TearDown also runs when
  // an assertion stopped the test early.
  void TearDown() override { SaveLanguageSetting(kLanguageEnglish, ""); }
};

TEST_F(ChronaltEditorText, HeaderAndFooterFollowTheSources)
{
  struct Case {
    bool manual, team, running;
    int status, language;
    const char* mode;
    bool lit;
    const char* footer;
  };
  // The mode lamp is dark in two different situations: the third row has status 3 although the
  // timer runs, the fourth has status 2 with running off. Manual mode swaps the auto-pause text
  // for the continuous one, because no idle pause applies there.
  const Case cases[] = {
      {false, false, true, 0, kLanguageEnglish, "AUTO TRACKING", true, "AUTO-PAUSE AFTER 5 MIN"},
      {true, false, true, 1, kLanguageEnglish, "MANUAL MODE", true, "COUNTING CONTINUOUSLY"},
      {false, true, true, 3, kLanguageEnglish, "AUTO TRACKING", false, "TEAM SYNC ON  |  AUTO-PAUSE AFTER 5 MIN"},
      {false, false, false, 2, kLanguageEnglish, "AUTO TRACKING", false, "AUTO-PAUSE AFTER 5 MIN"},
  };
  for (const Case& c : cases) {
    SaveLanguageSetting(c.language, "");
    DisplayState d;
    d.manualMode = c.manual;
    d.teamLinked = c.team;
    d.running = c.running;
    d.status = c.status;
    EXPECT_EQ(ModeText(d), c.mode) << c.footer;
    EXPECT_EQ(ModeLit(d), c.lit) << c.footer;
    EXPECT_EQ(FooterStatusText(d), c.footer);
  }
  // The team part stands apart so that a failed sync can draw it amber; the line reads the same.
  DisplayState failing;
  failing.teamLinked = true;
  failing.teamSyncFailed = true;
  // Both parts joined give exactly the footer of the third case above, so splitting the line for
  // its colour must not change its wording or the separator's spaces.
  const FooterStatus f = MakeFooterStatus(failing);
  EXPECT_EQ(f.team, "TEAM SYNC ON  |  ");
  EXPECT_EQ(f.rest, "AUTO-PAUSE AFTER 5 MIN");
  EXPECT_EQ(f.teamTone, Tone::Amber);
  failing.teamSyncFailed = false;
  EXPECT_EQ(MakeFooterStatus(failing).teamTone, Tone::Grey);
  // German keeps the number in its own format and the line never splits a character at its 95-byte limit.
  SaveLanguageSetting(kLanguageGerman, "");
  DisplayState d;
  d.idlePauseMinutes = 12;
  EXPECT_NE(FooterStatusText(d).find("12"), std::string::npos);
  EXPECT_NE(ModeText(d), "AUTO TRACKING");
  EXPECT_EQ(CutToBytes("ab\u00C4", 3), "ab");
  EXPECT_EQ(CutToBytes("ab\u00C4", 4), "ab\u00C4");
}

TEST_F(ChronaltEditorText, ClockCountsDownAndOver)
{
  struct Case {
    bool countdown;
    double budget, worked;
    const char* label;
    const char* clock;
    bool over;
  };
  // The remaining time is rounded up and the overrun is rounded down. With 0.6 s left the clock
  // still reads 00:00:01; 0.5 s past the budget it reads 00:00:00, yet label and over flag have
  // already flipped. Countdown with a budget of 0 has nothing to count from and falls back to
  // counting up.
  const Case cases[] = {
      {false, 0, 3661, "PROJECT TIME", "01:01:01", false},
      {false, 36000, 3661, "PROJECT TIME", "01:01:01", false},  // a budget without countdown counts up
      {true, 36000, 35999.4, "TIME LEFT", "00:00:01", false},
      {true, 36000, 36000.5, "OVER BUDGET", "00:00:00", true},
      {true, 36000, 39600, "OVER BUDGET", "01:00:00", true},
      {true, 0, 100, "PROJECT TIME", "00:01:40", false},
  };
  for (const Case& c : cases) {
    DisplayState d;
    d.countdown = c.countdown;
    d.budgetSeconds = c.budget;
    d.projectSeconds = c.worked;
    const ClockReading r = ReadClock(d);
    EXPECT_EQ(r.label, c.label) << c.worked;
    EXPECT_EQ(r.clock, c.clock) << c.worked;
    EXPECT_EQ(r.over, c.over) << c.worked;
    EXPECT_EQ(r.labelTone, c.over ? Tone::Red : Tone::Mid);
  }
}

TEST_F(ChronaltEditorText, BudgetLineInTimeAndMoney)
{
  DisplayState d;
  d.countdown = true;
  d.budgetSeconds = 36000;
  d.projectSeconds = 3600;
  BudgetLine line = MakeBudgetLine(d);
  EXPECT_EQ(line.text, "WORKED  01:00:00  OF 10:00:00");
  EXPECT_EQ(line.tone, Tone::Grey);
  EXPECT_FLOAT_EQ(line.fill, 0.1f);

  // 3000 s of 36000 s remain, about 8.3 percent, so the line turns amber before the budget is used
  // up.
  d.projectSeconds = 33000;  // less than a tenth left
  EXPECT_EQ(MakeBudgetLine(d).tone, Tone::Amber);
  // 40000 / 36000 would be 1.11; the fill is capped at 1 so that the bar cannot grow past its
  // frame.
  d.projectSeconds = 40000;
  line = MakeBudgetLine(d);
  EXPECT_EQ(line.tone, Tone::Red);
  EXPECT_FLOAT_EQ(line.fill, 1.f);

  // Money budget of 500 at 50 an hour: the earnings shown give the money form, hidden the worked form.
  d.moneyBudget = 500;
  d.hourlyRate = 50;
  // The time budget that matches the money: 500 / 50 = 10 hours = 36000 s. Four hours then earn
  // 200 and leave 300; eleven hours earn 550 and exceed the budget by 50.
  d.budgetSeconds = 36000;
  d.projectSeconds = 3600 * 4;
  d.showEarnings = true;
  EXPECT_EQ(MakeBudgetLine(d).text, "BUDGET LEFT  300.00 \u20AC  OF 500.00 \u20AC");
  d.projectSeconds = 3600 * 11;
  d.currency = 1;
  EXPECT_EQ(MakeBudgetLine(d).text, "BUDGET EXCEEDED  +$50.00  OF $500.00");
  // Only the wording changes back to time. The money budget is still set, but no amount may appear
  // while the earnings are hidden.
  d.showEarnings = false;
  EXPECT_EQ(MakeBudgetLine(d).text, "WORKED  11:00:00  OF 10:00:00");

  // A time budget of zero hides the line even though countdown and the money budget are still set.
  d.budgetSeconds = 0;
  EXPECT_FALSE(MakeBudgetLine(d).shown);
}

TEST_F(ChronaltEditorText, StatusWordsAndSidePanelInBothLanguages)
{
  struct Case {
    int status;
    const char* english;
    const char* german;
    Tone tone;
    bool halo;
  };
  // A null German word means that only the English text, tone and halo of that status are pinned.
  const Case cases[] = {{0, "TRACKING", "Z\u00C4HLT", Tone::Cyan, true},
                        {1, "WAITING", nullptr, Tone::Amber, false},
                        {2, "PAUSED", nullptr, Tone::Grey, false},
                        {3, "OTHER INSTANCE", nullptr, Tone::Grey, false}};
  for (const Case& c : cases) {
    SaveLanguageSetting(kLanguageEnglish, "");
    const StatusWord english = MakeStatusWord(c.status);
    EXPECT_EQ(english.text, c.english);
    EXPECT_EQ(english.tone, c.tone);
    EXPECT_EQ(english.halo, c.halo);
    SaveLanguageSetting(kLanguageGerman, "");
    if (c.german) {
      EXPECT_EQ(MakeStatusWord(c.status).text, c.german);
    }
  }
  SaveLanguageSetting(kLanguageEnglish, "");
  DisplayState d;
  EXPECT_EQ(ProjectNameText(d), "Click to name");
  d.projectName = "Album Mix";
  EXPECT_EQ(ProjectNameText(d), "Album Mix");
  // 5400 s are 1.5 hours, at 40 an hour 60.00. The currency number indexes both arrays below, so
  // their order must stay euro, dollar, pound, franc.
  d.projectSeconds = 5400;
  d.hourlyRate = 40;
  for (int currency : {0, 1, 2, 3}) {
    d.currency = currency;
    const char* amounts[] = {"60.00 \u20AC", "$60.00", "\u00A360.00", "60.00 CHF"};
    const char* rates[] = {"40.00 \u20AC / h", "$40.00 / h", "\u00A340.00 / h", "40.00 CHF / h"};
    EXPECT_EQ(EarningsAmountText(d), amounts[currency]);
    EXPECT_EQ(RateText(d), rates[currency]);
  }
}

TEST_F(ChronaltEditorText, SettingsHintTakesTheFirstThatApplies)
{
  // The same state collects one condition after another and none is cleared, so each step proves
  // that the newer hint outranks the earlier ones: status text, then manual mode, then the missing
  // rate, then the general help.
  OverlayState s;
  EXPECT_EQ(MakeSettingsHint(s).text,
            "Click a value to type it. Countdown on: the big clock runs backwards from the budget.");
  EXPECT_EQ(MakeSettingsHint(s).tone, Tone::Dim);
  s.moneyBudgetNeedsRate = true;
  EXPECT_EQ(MakeSettingsHint(s).text, "A money budget needs an hourly rate: set the hourly rate above 0.");
  s.manualMode = true;
  EXPECT_EQ(MakeSettingsHint(s).text,
            "Transport and audio both off: the timer counts continuously while running.");
  EXPECT_EQ(MakeSettingsHint(s).tone, Tone::Amber);
  s.statusText = "START MUST BE BEFORE END";
  const HintLine status = MakeSettingsHint(s);
  EXPECT_EQ(status.text, "START MUST BE BEFORE END");
  EXPECT_FLOAT_EQ(status.size, 14.f);
  EXPECT_FLOAT_EQ(status.spacing, 1.5f);
}

TEST_F(ChronaltEditorText, WorkLogCellsAndScrollBar)
{
  // Dates are formatted in local time, so the zone is fixed to make the expected day independent
  // of the machine. tzset makes the C library read the new value; the setting stays for the rest
  // of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026.
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 10;
  const double start = FromLocalTime(t);
  EXPECT_EQ(LogDateText(start, 1), "2026-03-05");
  EXPECT_EQ(LogDateText(start, 2), "03/05/2026");
  EXPECT_EQ(LogDateText(start, 0), "05.03.2026");
  // An unknown date format falls back to the form of format 0.
  EXPECT_EQ(LogDateText(start, 7), "05.03.2026");
  // Times too large for a calendar date give a dash in both directions.
  EXPECT_EQ(LogDateText(1e300, 1), "-");
  EXPECT_EQ(LogDateText(-1e300, 1), "-");

  LogEntry e;
  // An entry that ends before it starts counts as zero, not as a negative duration.
  e.start = 1000;
  e.end = 900;
  EXPECT_EQ(LogDurationText(e), "00:00:00");
  e.end = 1000 + 3725;
  EXPECT_EQ(LogDurationText(e), "01:02:05");
  EXPECT_EQ(LogPersonText(e), "-");
  e.person = "Ana";
  EXPECT_EQ(LogPersonText(e), "Ana");

  // The numbers fit a track of seven rows of 26, 182 high from 146. Eight entries give 182 * 7 / 8
  // = 159.25, and the one possible scroll step moves the thumb by the remaining 22.75 to 168.75.
  // For 1000 entries the share would be about 1.3, so the minimum height of 18 applies.
  EXPECT_FLOAT_EQ(LogThumbHeight(8), 159.25f);
  EXPECT_FLOAT_EQ(LogThumbTop(8, 0), 146.f);
  EXPECT_FLOAT_EQ(LogThumbTop(8, 1), 168.75f);
  EXPECT_FLOAT_EQ(LogThumbHeight(1000), 18.f);
}

TEST_F(ChronaltEditorText, AlbumRowsAndAddToLabel)
{
  // Six rows fit, so with nine entries the first row can be at most 9 - 6 = 3, and a list of four
  // does not scroll. The range text counts from one: first row 3 reads as 4-9.
  EXPECT_EQ(AlbumFirstRow(3, 9), 3);
  EXPECT_EQ(AlbumFirstRow(10, 9), 3);
  EXPECT_EQ(AlbumFirstRow(2, 4), 0);
  EXPECT_EQ(AlbumRangeText(AlbumFirstRow(10, 9), 9), "4-9 / 9");
  EXPECT_EQ(AddToAlbumLabel("Songs 2026"), "ADD TO \u201ESongs 2026\u201C");
  EXPECT_EQ(PersonText(""), "(no name)");
}

TEST_F(ChronaltEditorText, AboutLinesPerFormat)
{
  AboutData vst3;
  vst3.format = "VST3";
  EXPECT_EQ(AboutFormatLine(vst3), "KV Chronalt \u00B7 VST3 plug-in for Linux");
  EXPECT_EQ(AboutNoticeLines(vst3).size(), 2u);
  AboutData clap;
  clap.format = "CLAP";
  EXPECT_EQ(AboutFormatLine(clap), "KV Chronalt \u00B7 CLAP plug-in for Linux");
  // ASSERT stops the test here on a wrong count, because the next line reads element 0.
  ASSERT_EQ(AboutNoticeLines(clap).size(), 1u);
  EXPECT_EQ(AboutNoticeLines(clap)[0], "CLAP (CLever Audio Plug-in API), free-audio project, MIT license.");
}

}  // namespace
}  // namespace chronalt
