#pragma once
// Files of the time tracker: the per-user settings folder, whole-file reads and the atomic replacing write that
// team files in shared folders and the language file rely on. Paths are UTF-8.
#include <cstdio>
#include <string>

#include "platform/RegularFile.h"

namespace chronalt {

// The roaming settings folder + "Kelvara Audio/KV Chronalt"; empty when the user has no such folder. Not created.
std::string GetSettingsFolder();
using kv::platform::ReadOutcome;
using kv::platform::ReadRegularFile;
constexpr size_t kMaxReadBytes = size_t(256) << 20;
// ReadRegularFile up to kMaxReadBytes; false for anything but a file read whole.
bool ReadFileToString(const std::string& path, std::string& out);
// Writes a temporary file of its own beside the target, flushes it to disk, renames it over the target and flushes
// the folder, so a reader sees the old file or the new one, never a part. On failure the target stays as it was and
// the temporary file is removed. A target that is not a regular file (a FIFO, a device) is never replaced.
bool WriteFileAtomic(const std::string& path, const std::string& data);
std::FILE* OpenFileUtf8(const std::string& path, const char* mode);

// The folder joined with "album.txt"; empty for an empty folder.
std::string AlbumLinkFilePath(const std::string& folder);
// album.txt of the settings folder, trailing carriage returns and line feeds removed; empty when unreadable.
std::string ReadLastAlbumFolder(const std::string& settingsFolder);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace chronalt
