#pragma once
// The texts the comparison editor shows: value read-outs, page titles and captions, status messages and the
// titles of hosted editor windows. Pure, so the drawing and the tests share them.
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// "A" to "D", the chain clamped to 0..3.
const char* ChainLetter(int32_t chain);

std::string FormatLufs(float lufs);
std::string FormatDb(float db);
std::string FormatResponse(float seconds);
std::string FormatRange(float db);

// Settings page.
const char* MeasureLabel(int32_t measure);
const char* MeasureDescription(int32_t measure);  // measure clamped to 0..2
const char* ModeParagraph(int32_t mode);
extern const char* const kMatchParagraph;
std::string ProductLine(const std::string& versionText);

// Browser page.
extern const char* const kSearchPlaceholder;
std::string BrowserTitle(int32_t targetChain, int32_t targetSlot);
std::string BrowserCount(int32_t rows, int32_t formatCount);
const char* BrowserEmptyText(int32_t formatCount);

// About page.
extern const char* const kWebSiteHost;
extern const char* const kRightsNotice;
std::string AboutVersionLine(const std::string& versionText);  // empty when there is no version
std::string AboutBuildLine(const std::string& buildText);      // empty when there is no build
// The emphasised line first, then the plain ones.
std::vector<std::string> FormatCredits(const std::string& formatName);

// A hosted plug-in's editor window.
std::string PluginWindowTitle(const std::string& pluginName, int32_t chain, int32_t slot);

// Status messages, each shown for three seconds.
namespace status {
extern const char* const kIntegratedReset;
extern const char* const kPluginLoaded;
extern const char* const kPluginNotLoaded;
extern const char* const kNoEffectInFile;
extern const char* const kNoPluginsFound;
extern const char* const kPluginListUpdated;
extern const char* const kChainCopied;
extern const char* const kPluginStillMissing;
extern const char* const kNoEditor;
extern const char* const kBlindShuffled;
extern const char* const kBlindRevealed;
}  // namespace status

}  // namespace pc
