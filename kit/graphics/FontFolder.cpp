#include "FontFolder.h"

#include <dlfcn.h>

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

namespace {
constexpr int kLevelsToWalk = 5;

bool IsDirectory(const fs::path& p)
{
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The shared object or program this function was linked into.
fs::path ModulePath()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname && info.dli_fname[0]) {
    std::error_code ec;
    fs::path p = fs::canonical(info.dli_fname, ec);
    if (!ec) return p;
  }
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}
}  // namespace

std::string FindFontsFolderFrom(const std::string& modulePath)
{
  fs::path dir = fs::path(modulePath).parent_path();
  for (int level = 0; level < kLevelsToWalk && !dir.empty(); ++level) {
    if (IsDirectory(dir / "fonts")) return (dir / "fonts").string();
    if (dir == dir.root_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

std::string FontsDirectory()
{
  if (const char* env = std::getenv("KV_FONTS_DIR"); env && env[0]) return env;
  return FindFontsFolderFrom(ModulePath().string());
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
  for (fs::directory_iterator it(fontsDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".ttf") faces.push_back(it->path());
  if (faces.empty()) return {};
  return std::min_element(faces.begin(), faces.end())->string();
}

void ReportMissingFont(const std::string& fileName, const std::string& fontsDir)
{
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mutex);
  if (!reported.insert(fileName).second) return;
  std::fprintf(stderr, "kv graphics: font file \"%s\" not found in \"%s\"; a fallback face is used\n",
               fileName.c_str(), fontsDir.empty() ? "(no fonts folder)" : fontsDir.c_str());
}

}  // namespace iplug::igraphics
