#pragma once
// Where the editors' fonts come from. They are compiled into every deliverable (EmbeddedFonts.h); a folder of TTF
// files named by env KV_FONTS_DIR, when set, is looked up first (tests and font work). Nothing else outside the
// deliverable is ever read, so a bundle copied alone draws like an installed one.
#include <string>

namespace iplug::igraphics {

// The override folder from KV_FONTS_DIR; "" when it is not set.
std::string FontsDirectory();

// A face that stands in for a missing file: a common system face, else the first TTF of the fonts folder.
// "" when there is none.
std::string FallbackFontPath(const std::string& fontsDir);

// Logs a missing font file on the standard error stream, once per file name and process.
void ReportMissingFont(const std::string& fileName, const std::string& fontsDir);

}  // namespace iplug::igraphics
