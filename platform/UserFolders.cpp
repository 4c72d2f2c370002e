#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kv::platform {

namespace {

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
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return FolderExists(path);
}

}  // namespace kv::platform
