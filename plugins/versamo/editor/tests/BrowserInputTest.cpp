/*
 * Checks how keys and the wheel change the browser's state: the search text, the selected row and
 * the scroll position. Each key goes through HandleBrowserKey, whose outcome tells whether the key
 * was used, whether the search changed and whether to load the selected row. The expected scroll
 * values rest on a list that shows ten rows at a time.
 */
#include <gtest/gtest.h>

#include "BrowserInput.h"

namespace {

using namespace pc;

// The rows are default entries, since these tests depend only on their number.
BrowserState WithRows(int32_t count)
{
  BrowserState browser;
  browser.open = true;
  browser.rows.resize(static_cast<size_t>(count));
  return browser;
}

TEST(VersamoBrowserInput, TypingAndDeletingWholeCharacters)
{
  // The characters removed are one, two, three and four bytes long; cutting only the last byte
  // would leave broken UTF-8 behind.
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"eq", "e"}, {"caf\xC3\xA9", "caf"}, {"\xE2\x82\xAC", ""}, {"a\xF0\x9F\x8E\xB9", "a"}, {"", ""},
               {"\x80\x80", ""}};  // stray continuation bytes stop at the start
  for (const Case& c : cases) {
    std::string text = c.before;
    RemoveLastCharacter(text);
    EXPECT_EQ(text, c.after) << c.before;
  }

  // Scroll and selection start away from 0, so that their reset by a typed character shows.
  BrowserState browser = WithRows(30);
  browser.searchText = "comp";
  browser.listScroll = 12;
  browser.selectedRow = 15;
  BrowserKeyOutcome typed = HandleBrowserKey(browser, BrowserKey::Text, "\xC3\xA9");
  EXPECT_TRUE(typed.handled && typed.searchChanged);
  EXPECT_EQ(browser.searchText, "comp\xC3\xA9");
  EXPECT_EQ(browser.listScroll, 0);
  EXPECT_EQ(browser.selectedRow, 0);
  HandleBrowserKey(browser, BrowserKey::Backspace, "");
  EXPECT_EQ(browser.searchText, "comp");

  // Backspace on an empty text changes nothing but still resets the scroll and the selection.
  browser.searchText.clear();
  browser.listScroll = 5;
  browser.selectedRow = 7;
  // Delete acts like Backspace here, and the search counts as changed although the text was
  // already empty.
  EXPECT_TRUE(HandleBrowserKey(browser, BrowserKey::Delete, "").searchChanged);
  EXPECT_EQ(browser.listScroll, 0);
  EXPECT_EQ(browser.selectedRow, 0);

  // Control characters and empty text must be refused, or they would end up in the search text.
  for (const char* control : {"\x7F", "\x1B", "\t", ""}) {
    const BrowserKeyOutcome outcome = HandleBrowserKey(browser, BrowserKey::Text, control);
    EXPECT_FALSE(outcome.handled) << static_cast<int>(control[0]);
  }
  EXPECT_FALSE(HandleBrowserKey(browser, BrowserKey::Text, nullptr).handled);
  EXPECT_EQ(browser.searchText, "");
}

TEST(VersamoBrowserInput, EscapeClearsTheTextThenClosesThePage)
{
  BrowserState browser = WithRows(3);
  browser.searchText = "delay";
  EXPECT_TRUE(HandleBrowserKey(browser, BrowserKey::Escape, "").searchChanged);
  EXPECT_TRUE(browser.open);
  EXPECT_EQ(browser.searchText, "");
  // With the text already empty, the same key now closes the page and reports no change of the
  // search.
  const BrowserKeyOutcome second = HandleBrowserKey(browser, BrowserKey::Escape, "");
  EXPECT_TRUE(second.handled);
  EXPECT_FALSE(second.searchChanged);
  EXPECT_FALSE(browser.open);
}

TEST(VersamoBrowserInput, EnterLoadsOnlyAnExistingRow)
{
  struct Case {
    int32_t rows, selected;
    bool load;
  } cases[] = {{3, 2, true}, {3, 3, false}, {3, -1, false}, {0, 0, false}};
  // Enter counts as handled even with nothing to load. Row 3 of three is one past the end, and row
  // 0 of an empty list does not exist either.
  for (const Case& c : cases) {
    BrowserState browser = WithRows(c.rows);
    browser.selectedRow = c.selected;
    const BrowserKeyOutcome outcome = HandleBrowserKey(browser, BrowserKey::Enter, "\r");
    EXPECT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.loadSelected, c.load) << c.rows << " " << c.selected;
  }
}

TEST(VersamoBrowserInput, ArrowsMoveTheSelectionAndKeepItInView)
{
  // Scroll 0 shows rows 0 to 9, so selecting row 10 needs scroll 1, and row 19 needs scroll 10 to
  // be the last one visible.
  struct Case {
    int32_t rows, selected, scroll;
    BrowserKey key;
    int32_t selectedAfter, scrollAfter;
  } cases[] = {
      {25, 9, 0, BrowserKey::Down, 10, 1},   // leaves the last visible row: scrolls one
      {25, 5, 0, BrowserKey::Down, 6, 0},
      {25, 24, 15, BrowserKey::Down, 24, 15},  // stays on the last row
      {25, 10, 10, BrowserKey::Up, 9, 9},
      {25, 0, 0, BrowserKey::Up, 0, 0},
      {25, -1, 0, BrowserKey::Down, 0, 0},   // nothing selected yet
      {25, 20, 0, BrowserKey::Up, 19, 10},   // a selection out of view is brought into it
      {0, 0, 0, BrowserKey::Down, 0, 0},
  };
  for (const Case& c : cases) {
    BrowserState browser = WithRows(c.rows);
    browser.selectedRow = c.selected;
    browser.listScroll = c.scroll;
    // An arrow is handled even when the selection cannot move, at either end or in an empty list.
    EXPECT_TRUE(HandleBrowserKey(browser, c.key, "").handled);
    EXPECT_EQ(browser.selectedRow, c.selectedAfter) << c.selected;
    EXPECT_EQ(browser.listScroll, c.scrollAfter) << c.selected;
  }
}

TEST(VersamoBrowserInput, WheelScrollsThreeRowsWithinTheList)
{
  // A negative delta scrolls down. The largest scroll is the row count less ten, and never below
  // 0: with 25 rows, 14 + 3 = 17 is cut to 15, while 8 rows do not scroll at all.
  struct Case {
    int32_t scroll;
    float delta;
    int32_t count, after;
  } cases[] = {{14, -1, 25, 15}, {0, -1, 8, 0}, {0, 1, 25, 0}, {9, 1, 25, 6}, {0, -1, 25, 3}, {12, -1, 22, 12}};
  for (const Case& c : cases)
    EXPECT_EQ(WheelScroll(c.scroll, c.delta, c.count), c.after) << c.scroll << " " << c.delta << " " << c.count;
}

}  // namespace
