#pragma once
// The per-user folders programs keep their files in: roaming settings, local data, pictures and temporary files.
#include <string>

namespace kv::platform {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string RoamingDataFolder();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string LocalDataFolder();
// $TMPDIR when it is an absolute path, else /tmp.
std::string TempFolder();
// $HOME when it is an absolute path, else the home folder of the user's account.
std::string HomeFolder();
// The pictures folder the desktop's user-dirs.dirs (in the roaming folder) names as XDG_PICTURES_DIR, "$HOME/..." or
// absolute, when that folder exists; empty when the file names none, names the home folder itself (the desktop's way
// of turning a folder off) or the folder is missing.
std::string PicturesFolder();

// Creates the folder and its missing parents (new ones readable only by the user); true when it exists after.
bool CreateFolders(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace kv::platform
