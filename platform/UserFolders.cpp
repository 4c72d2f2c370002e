/*
 * Resolves the per-user folders from the environment at each call, with fallbacks and no cache.
 * The data folders fall back to places under HomeFolder, and PicturesFolder finds its settings
 * file through RoamingDataFolder, so a change of HOME or XDG_CONFIG_HOME can move several answers
 * at once. The getters create nothing; that is left to CreateFolders.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/RegularFile.h"

namespace kv::platform {

namespace {

// Unset, empty and relative values all come back empty, so callers need a single test before their
// fallback.
std::string AbsoluteEnv(const char* name)
{
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string HomeFolder()
{
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  // getpwuid answers from static storage, so the path is copied into the returned string at once.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return "/";
}

std::string RoamingDataFolder()
{
  const std::string xdg = AbsoluteEnv("XDG_CONFIG_HOME");
  return xdg.empty() ? HomeFolder() + "/.config" : xdg;
}

std::string LocalDataFolder()
{
  const std::string xdg = AbsoluteEnv("XDG_DATA_HOME");
  return xdg.empty() ? HomeFolder() + "/.local/share" : xdg;
}

std::string PicturesFolder()
{
  constexpr size_t kMaxBytes = 64 * 1024;
  std::string text;
  if (ReadRegularFile(RoamingDataFolder() + "/user-dirs.dirs", text, kMaxBytes) != ReadOutcome::Read) return {};
  // Shell assignments, as xdg-user-dirs writes them: XDG_PICTURES_DIR="$HOME/Pictures", backslash escapes inside.
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::string folder;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value;
    bool closed = false;
    // A backslash takes the next character literally, so an escaped quote does not end the value.
    for (size_t i = start + key.size(); i < line.size() && !closed; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) value += line[++i];
      else if (line[i] == '"') closed = true;
      else value += line[i];
    }
    if (!closed) continue;
    const std::string home = "$HOME";
    // The slash test keeps a longer variable name such as $HOMEPAGE from passing as $HOME.
    if (value.compare(0, home.size(), home) == 0 && (value.size() == home.size() || value[home.size()] == '/'))
      value = HomeFolder() + value.substr(home.size());
    else if (value.empty() || value[0] != '/')
      continue;
    folder = value;  // the last assignment counts, as in the shell
  }
  // Without trimming, "$HOME/" would not compare equal to the home folder and would not count as
  // turned off. A lone "/" is kept.
  const auto trimmed = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  folder = trimmed(folder);
  if (folder.empty() || folder == trimmed(HomeFolder()) || !FolderExists(folder)) return {};
  return folder;
}

std::string TempFolder()
{
  const std::string tmp = AbsoluteEnv("TMPDIR");
  return tmp.empty() ? std::string("/tmp") : tmp;
}

bool FolderExists(const std::string& path)
{
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path)
{
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateFolders(const std::string& path)
{
  if (path.empty()) return false;
  // "/a/b" makes "/a", then "/a/b"; searching from index 1 skips the root. EEXIST also covers a
  // plain file, so the final FolderExists decides.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return FolderExists(path);
}

}  // namespace kv::platform
