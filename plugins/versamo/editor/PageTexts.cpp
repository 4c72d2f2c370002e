/*
 * Turns view values into the wording the editor shows, and holds its fixed texts. The number
 * formatters round or substitute first, so that invalid or tiny values never reach the screen as
 * "nan" or "-0.0". Chain and slot numbers come in zero-based and leave as a letter or a number
 * counted from one. The label lookups clamp their index, so a value out of range gets the nearest
 * label.
 */
#include "PageTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pc {

namespace {

// The arguments pass through C varargs and must match the format: %s needs a const char*, not a
// std::string. Results longer than 127 characters are cut.
template <typename... Args>
std::string Printf(const char* format, Args... args)
{
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Halves away from zero, and never a negative zero.
double RoundToTenth(double v)
{
  // For -0.04, round gives -0.0, which compares equal to zero and is replaced by a plain 0.0 on
  // return.
  const double r = std::round(v * 10.0) / 10.0;
  return r == 0.0 ? 0.0 : r;
}

}  // namespace

const char* ChainLetter(int32_t chain)
{
  static const char* const letters[] = {"A", "B", "C", "D"};
  return letters[std::clamp(chain, 0, 3)];
}

std::string FormatLufs(float lufs)
{
  // The negated comparison also catches NaN, for which every ordinary comparison is false;
  // isfinite then removes positive infinity. Exactly -70 still gives the dashes.
  if (!(lufs > -70.0f) || !std::isfinite(lufs))
    return "--.-";
  return Printf("%.1f", static_cast<double>(lufs));
}

std::string FormatDb(float db)
{
  if (!std::isfinite(db))
    return "0.0 dB";
  // Rounding before the zero test keeps the sign off values that would show as zero: 0.04 gives
  // "0.0 dB", while 1.25 gives "+1.3 dB".
  const double r = RoundToTenth(db);
  return r == 0.0 ? "0.0 dB" : Printf("%+.1f dB", r);
}

std::string FormatResponse(float seconds)
{
  // Below one second the value is shown in whole milliseconds, 0.4 as "400 ms". From there on %.3g
  // keeps three significant digits and drops trailing zeros, so 1.5 gives "1.5 s".
  if (seconds < 1.0f)
    return Printf("%.0f ms", static_cast<double>(seconds) * 1000.0);
  return Printf("%.3g s", static_cast<double>(seconds));
}

std::string FormatRange(float db) { return Printf("\xC2\xB1%.0f dB", static_cast<double>(db)); }

const char* MeasureLabel(int32_t measure)
{
  static const char* const labels[] = {"MOMENTARY", "SHORT-TERM", "INTEGRATED"};
  return labels[std::clamp(measure, 0, 2)];
}

const char* MeasureDescription(int32_t measure)
{
  static const char* const lines[] = {"400 MS  -  MATCH FOLLOWS THE INPUT AT ONCE", "3 S  -  CALMER, FOLLOWS PHRASES",
                                      "SINCE PLAY  -  NEARLY FIXED GAIN"};
  return lines[std::clamp(measure, 0, 2)];
}

const char* ModeParagraph(int32_t mode)
{
  return mode == 1 ? "RACK: all chains switched on play in parallel (averaged), each with its own dry / wet."
                   : "CHAIN COMPARE: click A - D to hear one chain. All four keep running for seamless switching.";
}

const char* const kMatchParagraph =
    "MATCH brings each chain to the loudness of the input, so louder never wins the comparison.";

std::string ProductLine(const std::string& versionText)
{
  return versionText.empty() ? "KV VERSAMO" : "KV VERSAMO  " + versionText;
}

const char* const kSearchPlaceholder = "Search name, vendor or type\xE2\x80\xA6";

std::string BrowserTitle(int32_t targetChain, int32_t targetSlot)
{
  return Printf("LOAD INTO CHAIN %s  -  SLOT %d", ChainLetter(targetChain), targetSlot + 1);
}

std::string BrowserCount(int32_t rows, int32_t formatCount) { return Printf("%d OF %d PLUGINS", rows, formatCount); }

const char* BrowserEmptyText(int32_t formatCount)
{
  // An empty list has two causes: plug-ins exist but none matches, or there are none to search.
  return formatCount > 0 ? "NOTHING FOUND" : "NO PLUGINS FOUND  -  PRESS RESCAN";
}

const char* const kWebSiteHost = "kelvara-audio.com";  // the address the other products name
const char* const kRightsNotice = "\xC2\xA9 2026 Kelvara Audio. All rights reserved.";

std::string AboutVersionLine(const std::string& versionText)
{
  // RefreshViewState puts a "v" before the number; it is removed here, so "v1.2.3" becomes
  // "Version 1.2.3". An empty text gives an empty line, without the word.
  const std::string version = !versionText.empty() && versionText[0] == 'v' ? versionText.substr(1) : versionText;
  return version.empty() ? std::string() : "Version " + version;
}

std::string AboutBuildLine(const std::string& buildText) { return buildText.empty() ? buildText : "Build " + buildText; }

// The match is exact, and any other name, even an empty one, gets the VST3 credits. A new format
// therefore needs a branch here and in RefreshViewState.
std::vector<std::string> FormatCredits(const std::string& formatName)
{
  if (formatName == "CLAP")
    return {"CLAP plug-in for Linux",
            "Built on CLAP (CLever Audio Plug-in API) by the free-audio project, MIT licence."};
  if (formatName == "AU")
    return {"Audio Units plug-in for macOS",
            "Audio Units and macOS are trademarks of Apple Inc., registered in the U.S. and other countries."};
  return {"VST3 plug-in for Linux", "VST plug-in technology by Steinberg Media Technologies GmbH.",
          "VST is a registered trademark of Steinberg Media Technologies GmbH."};
}

std::string PluginWindowTitle(const std::string& pluginName, int32_t chain, int32_t slot)
{
  return pluginName + "  (Chain " + ChainLetter(chain) + ", Slot " + std::to_string(slot + 1) + ")";
}

namespace status {
// String literals live as long as the program, so a pointer to one of these may be kept after the
// call it was passed to.
const char* const kIntegratedReset = "INTEGRATED MEASUREMENT RESET";
const char* const kPluginLoaded = "PLUGIN LOADED";
const char* const kPluginNotLoaded = "PLUGIN COULD NOT BE LOADED";
const char* const kNoEffectInFile = "NO EFFECT IN THIS FILE";
const char* const kNoPluginsFound = "NO PLUGINS FOUND";
const char* const kPluginListUpdated = "PLUGIN LIST UPDATED";
const char* const kChainCopied = "CHAIN COPIED";
const char* const kPluginStillMissing = "PLUGIN IS STILL MISSING";
const char* const kNoEditor = "THIS PLUGIN HAS NO EDITOR";
const char* const kBlindShuffled = "BLIND TEST - CHAINS SHUFFLED";
const char* const kBlindRevealed = "BLIND TEST REVEALED";
}  // namespace status

}  // namespace pc
