#pragma once
// The texts the editor shows for a display state: the header's link pill, the status lines of both pages and the
// receiver's settings summary.
#include <string>

#include "DisplayState.h"

namespace ferrowin {

enum class TextColour { Cyan, Amber, Alarm, Light, Grey, Caption };

struct StatusLine {
  std::string text;  // empty: no line
  TextColour colour = TextColour::Grey;
};

// "AUTO", "AUTO CH %d" or "CH %d".
std::string ChannelText(const DisplayState& d);
StatusLine LinkPill(const DisplayState& d);
StatusLine SenderStatus(const DisplayState& d);
StatusLine ReceiverStatus(const DisplayState& d);
// "MOM | 50 ms | ±24 dB"
std::string SettingsSummary(const DisplayState& d);
// "50 ms" below 1 s, else "2.5 s".
std::string ResponseText(double seconds);
// "--" when there is nothing to show (not finite or at most -70), else the value with one decimal.
std::string LoudnessText(double lufs);

}  // namespace ferrowin
