#include "FontFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace iplug::igraphics {

std::string FontsDirectory()
{
  const char* env = std::getenv("KV_FONTS_DIR");
  return env && env[0] ? env : "";
}

std::string FallbackFontPath(const std::string& fontsDir)
{
  static const char* const kSystemFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
  };
  std::error_code ec;
  for (const char* face : kSystemFaces)
    if (fs::is_regular_file(face, ec)) return face;
  if (fontsDir.empty()) return {};
  std::vector<fs::path> faces;
  // With the error code, a missing or unreadable folder ends the loop instead of throwing. The
  // extension match is case-sensitive.
  for (fs::directory_iterator it(fontsDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".ttf") faces.push_back(it->path());
  if (faces.empty()) return {};
  // Directory order is unspecified, so the smallest path wins: of b.ttf and a.ttf, a.ttf.
  return std::min_element(faces.begin(), faces.end())->string();
}

void ReportMissingFont(const std::string& fileName, const std::string& fontsDir)
{
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mutex);
  // Only the file name is the key, so a second folder lacking it logs nothing.
  if (!reported.insert(fileName).second) return;
  std::fprintf(stderr,
               "kv graphics: font file \"%s\" is neither compiled in nor in \"%s\"; a fallback face is used\n",
               fileName.c_str(), fontsDir.empty() ? "(no KV_FONTS_DIR)" : fontsDir.c_str());
}

}  // namespace iplug::igraphics
