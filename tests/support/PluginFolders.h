#pragma once
// Makes a build's plug-in folders folders that hosts scan in this process, as installed plug-ins lie in them: HOME
// becomes a fresh folder whose .vst3 links to the VST3 folder, and CLAP_PATH names the CLAP folder. The old values
// come back at the end.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

namespace kelvara::test {

class PluginFolders {
public:
  PluginFolders(const std::string& vst3Folder, const std::string& clapFolder)
      : mHome(Saved("HOME")), mClapPath(Saved("CLAP_PATH"))
  {
    std::filesystem::create_directory_symlink(std::filesystem::absolute(vst3Folder),
                                              std::filesystem::path(mFolder.Path()) / ".vst3");
    setenv("HOME", mFolder.Path().c_str(), 1);
    setenv("CLAP_PATH", clapFolder.c_str(), 1);
  }
  ~PluginFolders()
  {
    Restore("HOME", mHome);
    Restore("CLAP_PATH", mClapPath);
  }
  PluginFolders(const PluginFolders&) = delete;
  PluginFolders& operator=(const PluginFolders&) = delete;

  // The folder standing in for the user's home.
  const std::string& Home() const { return mFolder.Path(); }

private:
  static std::optional<std::string> Saved(const char* name)
  {
    const char* value = getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value)
  {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

  TempFolder mFolder{"kv-plugin-home"};
  std::optional<std::string> mHome, mClapPath;
};

}  // namespace kelvara::test
