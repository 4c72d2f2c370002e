#pragma once
// Files of the time tracker: the per-user settings folder, whole-file reads and the atomic replacing write that
// team files in shared folders and the language file rely on. Paths are UTF-8.
#include <cstdint>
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
// What tells one version of a file from another without reading it: every atomic write makes a new file.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = -1, modifiedNanos = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of what the path leads to (links followed); false when nothing is there.
bool StampOf(const std::string& path, FileStamp& stamp);

// The file a path stands for: the path itself when nothing or a file is there, the end of its chain of symbolic
// links when it is a link; false for a link that leads nowhere (dangling or looping).
bool ResolveLinkedFile(const std::string& path, std::string& target);
bool IsSymbolicLink(const std::string& path);

// Writes a temporary file of its own beside the target, flushes it to disk, renames it over the target and flushes
// the folder, so a reader sees the old file or the new one, never a part. On failure the target stays as it was and
// the temporary file is removed. A target that is not a regular file (a FIFO, a device) is never replaced. A path
// that is a symbolic link is written through it: the file it leads to is replaced beside itself and the link stays;
// a link that leads nowhere is refused. written, when given, receives the stamp of the file written.
bool WriteFileAtomic(const std::string& path, const std::string& data, FileStamp* written = nullptr);
// The same over the file at path itself, for a writer that resolved the path and checked what it replaces: a link
// found there now (planted after the check) is refused, and the rename replaces the name, never what a link leads to.
bool ReplaceFileAtomic(const std::string& path, const std::string& data, FileStamp* written = nullptr);
// Removes the temporary files that writers of this target were killed before they renamed: only the writers' own
// names for it ("<name>.tmp-" and six letters or digits), only regular files, only those older than maxAgeSeconds.
void RemoveStaleTempFiles(const std::string& target, double maxAgeSeconds);
// Writes the whole text straight over the file the user chose (reports are not shared files): a new file is
// created, an existing regular file truncated; anything else (a FIFO, a folder) is refused without waiting.
bool WriteFileDirect(const std::string& path, const std::string& data);

// The folder joined with "album.txt"; empty for an empty folder.
std::string AlbumLinkFilePath(const std::string& folder);
// album.txt of the settings folder, trailing carriage returns and line feeds removed; empty when unreadable.
std::string ReadLastAlbumFolder(const std::string& settingsFolder);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace chronalt
