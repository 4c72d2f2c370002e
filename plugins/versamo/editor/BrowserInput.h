#pragma once
// What keys and the wheel do to the plug-in browser's model while its page is open. The editor maps the kit's
// key events onto BrowserKey, rebuilds the rows after a search change and loads the row Enter asks for.
#include <cstdint>

#include "hosting/BrowserState.h"

namespace pc {

enum class BrowserKey { Backspace, Delete, Enter, Escape, Up, Down, Text };

struct BrowserKeyOutcome {
  bool handled = false;
  bool searchChanged = false;  // the rows need rebuilding
  bool loadSelected = false;   // Enter on an existing row
};

// text: the key's UTF-8 text, used for BrowserKey::Text; a control character or DEL is not handled.
BrowserKeyOutcome HandleBrowserKey(BrowserState& browser, BrowserKey key, const char* text);

// Cuts the last UTF-8 character, however many bytes it has.
void RemoveLastCharacter(std::string& text);

// A wheel turn scrolls three rows: away from the user (delta > 0) up, towards the user down.
int32_t WheelScroll(int32_t scroll, float delta, int32_t count);

}  // namespace pc
