/*
 * Applies keys and wheel turns to the browser's model and reports what the caller has to do next,
 * without rebuilding rows or loading anything itself. A changed search text sends scroll and
 * selection back to the top, because the old row numbers refer to the previous result list.
 */
#include "BrowserInput.h"

#include <algorithm>

namespace pc {

void RemoveLastCharacter(std::string& text)
{
  if (text.empty())
    return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx): for C3 A9 the cut moves from A9 to C3, so
  // both bytes go.
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  text.resize(cut);
}

int32_t WheelScroll(int32_t scroll, float delta, int32_t count)
{
  const int32_t step = delta > 0 ? -3 : 3;
  // A list shorter than the page gets an upper limit of 0 and stays put.
  return std::clamp(scroll + step, 0, std::max(0, count - kBrowserVisibleRows));
}

BrowserKeyOutcome HandleBrowserKey(BrowserState& browser, BrowserKey key, const char* text)
{
  BrowserKeyOutcome outcome;
  const auto rows = static_cast<int32_t>(browser.rows.size());
  switch (key) {
    case BrowserKey::Backspace:
    case BrowserKey::Delete:
      RemoveLastCharacter(browser.searchText);
      outcome.handled = outcome.searchChanged = true;
      break;
    case BrowserKey::Enter:
      outcome.handled = true;
      outcome.loadSelected = browser.selectedRow >= 0 && browser.selectedRow < rows;
      break;
    case BrowserKey::Escape:
      outcome.handled = true;
      // The first Escape clears the search; with nothing to clear, it closes the browser.
      if (browser.searchText.empty()) {
        browser.open = false;
      } else {
        browser.searchText.clear();
        outcome.searchChanged = true;
      }
      break;
    case BrowserKey::Up:
    case BrowserKey::Down:
      outcome.handled = true;
      if (rows > 0) {
        browser.selectedRow = std::clamp(browser.selectedRow + (key == BrowserKey::Up ? -1 : 1), 0, rows - 1);
        // Scrolls just far enough to keep the selected row visible.
        if (browser.selectedRow < browser.listScroll)
          browser.listScroll = browser.selectedRow;
        if (browser.selectedRow >= browser.listScroll + kBrowserVisibleRows)
          browser.listScroll = browser.selectedRow - (kBrowserVisibleRows - 1);
      }
      break;
    case BrowserKey::Text: {
      // Missing or empty text counts as 0 and is left unhandled; bytes from 128 up pass as UTF-8.
      const auto first = static_cast<unsigned char>(text ? text[0] : 0);
      if (first < 32 || first == 127)
        break;
      browser.searchText += text;
      outcome.handled = outcome.searchChanged = true;
      break;
    }
  }
  if (outcome.searchChanged) {
    browser.listScroll = 0;
    browser.selectedRow = 0;
  }
  return outcome;
}

}  // namespace pc
