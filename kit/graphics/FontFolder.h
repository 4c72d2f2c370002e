#pragma once
// Where the editors' font files are found. They are not inside the plug-in files but in a "fonts" folder installed
// beside them: env KV_FONTS_DIR when set, else the first "fonts" folder found walking up from the file that holds
// this code (~/.vst3/X.vst3/Contents/x86_64-linux/X.so finds ~/.vst3/fonts, ~/.clap/X.clap finds ~/.clap/fonts,
// a program finds the folder beside it).
#include <string>

namespace iplug::igraphics {

// "" when no folder was found.
std::string FontsDirectory();

// The first "fonts" folder in the folder of modulePath or one of the folders above it; "" when none.
std::string FindFontsFolderFrom(const std::string& modulePath);

// A face that stands in for a missing file: a common system face, else the first TTF of the fonts folder.
// "" when there is none.
std::string FallbackFontPath(const std::string& fontsDir);

// Logs a missing font file on the standard error stream, once per file name and process.
void ReportMissingFont(const std::string& fileName, const std::string& fontsDir);

}  // namespace iplug::igraphics
