#pragma once
// Files of the time tracker: the per-user settings folder, whole-file reads and the atomic replacing write that
// team files in shared folders and the language file rely on. Paths are UTF-8.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/OpenedFolder.h"
#include "platform/RegularFile.h"

namespace chronalt {

// The roaming settings folder + "Kelvara Audio/KV Chronalt"; empty when the user has no such folder. Not created.
std::string GetSettingsFolder();
using kv::platform::ReadOutcome;
using kv::platform::ReadRegularFile;
constexpr size_t kMaxReadBytes = size_t(256) << 20;
// ReadRegularFile up to kMaxReadBytes; false for anything but a file read whole.
bool ReadFileToString(const std::string& path, std::string& out);
// What tells one version of a file from another without reading it: every atomic write makes a new file.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = -1, modifiedNanos = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampFrom(const struct stat& st);

// Writes a temporary file of its own beside the target, flushes it to disk, renames it over the target and flushes
// the folder, so a reader sees the old file or the new one, never a part. On failure the target stays as it was and
// the temporary file is removed. A target that is not a regular file (a FIFO, a device) is never replaced. The path
// is resolved once (platform/OpenedFolder): a path that is a symbolic link is written through it, the file it leads
// to replaced beside itself and the link kept; a link that leads nowhere is refused.
bool WriteFileAtomic(const std::string& path, const std::string& data);
// The atomic write of WriteFileAtomic on a name in a folder resolved and checked already: a link found at the name
// now (planted after the check) is refused, and the rename replaces the name, never what a link leads to. written,
// when given, receives the stamp of the file written.
bool ReplaceFileAtomic(const kv::platform::OpenedFolder& folder, const std::string& name, const std::string& data,
                       FileStamp* written = nullptr);
// Removes the temporary files that writers of the name were killed before they renamed: only the writers' own
// names for it ("<name>.tmp-" and six letters or digits), only regular files, only those older than maxAgeSeconds.
void RemoveStaleTempFiles(const kv::platform::OpenedFolder& folder, const std::string& name, double maxAgeSeconds);
// Writes the whole text straight over the file the user chose (reports are not shared files): a new file is
// created, an existing regular file truncated; anything else (a FIFO, a folder) is refused without waiting.
bool WriteFileDirect(const std::string& path, const std::string& data);

// The folder joined with "album.txt"; empty for an empty folder.
std::string AlbumLinkFilePath(const std::string& folder);
// album.txt of the settings folder, trailing carriage returns and line feeds removed; empty when unreadable.
std::string ReadLastAlbumFolder(const std::string& settingsFolder);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace chronalt
