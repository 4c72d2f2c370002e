#pragma once
// The texts of the full view's background and compact view, and which tone each takes, so they can be checked
// without drawing.
#include <string>
#include <vector>

#include "DisplayState.h"

namespace chronalt {

enum class Tone { Grey, Mid, Amber, Red, Cyan, Dim, Bright };

// Header mode indicator and whether it is lit (cyan) or grey.
std::string ModeText(const DisplayState& d);
bool ModeLit(const DisplayState& d);
// Footer status line, at most 95 bytes of whole characters.
std::string FooterStatusText(const DisplayState& d);
// The same line in its two parts: the team part (empty without a team file), amber while the last team sync
// failed, and the rest.
struct FooterStatus {
  std::string team, rest;
  Tone teamTone = Tone::Grey;
};
FooterStatus MakeFooterStatus(const DisplayState& d);

struct ClockReading {
  std::string label;  // translated; empty in the compact view's use
  std::string clock;
  Tone labelTone = Tone::Mid;
  bool over = false;  // counting down and past the budget: the clock turns red
};
ClockReading ReadClock(const DisplayState& d);

struct BudgetLine {
  bool shown = false;
  std::string text;
  Tone tone = Tone::Grey;
  float fill = 0.f;  // 0..1 of the bar
};
BudgetLine MakeBudgetLine(const DisplayState& d);

struct StatusWord {
  std::string text;
  Tone tone = Tone::Grey;
  bool halo = false;
};
StatusWord MakeStatusWord(int status);

// The side panel's name line: the name or the dim placeholder.
std::string ProjectNameText(const DisplayState& d);
std::string EarningsAmountText(const DisplayState& d);
std::string RateText(const DisplayState& d);

// What the display draws of a state: two states with equal pictures draw the same frame, so a refresh that keeps
// the picture (a clock whose seconds digit has not moved yet) costs none.
struct DisplayPicture {
  DisplayState fixed;              // the state without its running seconds
  std::vector<std::string> shown;  // the running seconds as the view in use shows them
  float budgetFill = 0.f;
  bool operator==(const DisplayPicture&) const = default;
};
DisplayPicture PictureOf(const DisplayState& d);

// A text cut to at most maxBytes without splitting a character.
std::string CutToBytes(const std::string& text, size_t maxBytes);

}  // namespace chronalt
