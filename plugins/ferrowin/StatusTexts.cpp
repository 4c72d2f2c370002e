#include "StatusTexts.h"

#include <algorithm>
#include <cmath>

#include "EditorText.h"

namespace ferrowin {

std::string ChannelText(const DisplayState& d)
{
  if (d.channelNumber < 1) return "AUTO";
  return Format(d.autoMode ? "AUTO CH %d" : "CH %d", d.channelNumber);
}

StatusLine LinkPill(const DisplayState& d)
{
  const std::string ch = ChannelText(d);
  switch (d.linkState) {
    case 1: return {"LINKED  " + ch, TextColour::Cyan};
    case 2: return {"PAUSED  " + ch, TextColour::Amber};
    case 3: return {d.autoMode ? "ALL CHANNELS BUSY" : ch + " BUSY", TextColour::Alarm};
    default:
      return {d.receive && d.autoMode ? "SEARCHING  AUTO" : "NOT LINKED  " + ch, TextColour::Caption};
  }
}

StatusLine SenderStatus(const DisplayState& d)
{
  if (d.linkState == 3)
    return {d.autoMode ? "ALL 16 CHANNELS ARE IN USE" : Format("CHANNEL %d IS TAKEN - PICK ANOTHER", d.channelNumber),
            TextColour::Alarm};
  if (d.linkState == 1) return {"RECEIVER LINKED  |  " + FormatSigned(d.receiverGainDb, 1) + " dB", TextColour::Cyan};
  if (d.autoMode && d.channelNumber >= 1)
    return {Format("CHANNEL %d  -  NO RECEIVER YET", d.channelNumber), TextColour::Light};
  return {Format("NO RECEIVER ON CHANNEL %d YET", d.channelNumber), TextColour::Light};
}

StatusLine ReceiverStatus(const DisplayState& d)
{
  StatusLine line;
  if (d.chainOff) {
    if (d.audioLinked)
      return {Format("CHAIN OFF - SENDER INPUT, %.1f ms", d.latencyMs), TextColour::Amber};
    return {"NO SENDER AUDIO - CHAIN STAYS ON", TextColour::Alarm};
  }
  if (!d.match)
    line.text = "MATCH OFF - OUTPUT UNCHANGED";
  else if (d.linkState == 0)
    line.text = d.autoMode ? "SEARCHING FOR THE SENDER" : Format("NO SENDER ON CHANNEL %d", d.channelNumber);
  else if (d.linkState == 2)
    line.text = "SENDER PAUSED - HOLDING GAIN";
  else if (d.atRangeLimit)
    line.text = "CORRECTION AT RANGE LIMIT";
  else if (d.autoMode && d.pairing == 1)
    line.text = Format("AUTO: PAIRED BY TRACK NAME, CH %d", d.channelNumber);
  else if (d.autoMode && d.pairing == 2)
    line.text = Format("AUTO: PAIRED BY SIGNAL, CH %d", d.channelNumber);
  line.colour = d.atRangeLimit && d.match ? TextColour::Alarm : TextColour::Grey;
  return line;
}

std::string ResponseText(double seconds)
{
  return seconds < 1.0 ? Format("%.0f ms", seconds * 1000.0) : Format("%.3g s", seconds);
}

std::string SettingsSummary(const DisplayState& d)
{
  static const char* const kTags[] = {"MOM", "SHORT", "INT"};
  return Format("%s | %s | \u00B1%.0f dB", kTags[std::clamp(d.measure, 0, 2)], ResponseText(d.responseSeconds).c_str(),
                d.rangeDb);
}

std::string LoudnessText(double lufs)
{
  if (!std::isfinite(lufs) || lufs <= -70.0) return "--";
  // Powers come from other processes through the link block: the readout stays within its digits.
  return Format("%.1f", std::clamp(lufs, -99.9, 99.9));
}

}  // namespace ferrowin
