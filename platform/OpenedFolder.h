#pragma once
// Files at a path that a project, a preset or a shared file names. Any folder on such a path may be a link that
// someone else owns and re-points at will, so the path is resolved once: its folder is opened, and every later step
// (the reads, the lock, the temporary file, the rename, a sidecar beside the file) works on that open folder by name,
// never walking the path again. A link at the file's own name stands for its target, resolved the same way once; the
// file itself is then only ever opened without following a link.
//
// Typical writer of a stored path:
//   ResolvedFile file;
//   if (ResolveFile(path, file) != ResolveOutcome::Resolved) refuse;
//   file.folder.ReadRegularFile(file.name, text, max)  ->  check it is ours  ->  file.folder.ReplaceFile(file.name, data)
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/RegularFile.h"

namespace kv::platform {

class OpenedFolder {
public:
  OpenedFolder() = default;
  ~OpenedFolder();
  OpenedFolder(OpenedFolder&& other) noexcept;
  OpenedFolder& operator=(OpenedFolder&& other) noexcept;
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;

  // Opens the folder (O_DIRECTORY | O_CLOEXEC): links on the path are followed now, this once. Not open on failure,
  // errno as open left it.
  static OpenedFolder Open(const std::string& folder);
  // Opens a folder whose path counts from this one (an absolute path counts from the root).
  OpenedFolder OpenFolder(const std::string& folder) const;
  // A second descriptor of the same open folder (the same folder, whatever its path leads to by now).
  OpenedFolder Duplicate() const;

  bool IsOpen() const { return mFd >= 0; }
  int Fd() const { return mFd; }

  // What is at name itself (a link is not followed); false when nothing is there.
  bool Stat(const std::string& name, struct stat& st) const;
  // platform/RegularFile's bounded read of the regular file at name; a link at name is never followed (NotRegular).
  ReadOutcome ReadRegularFile(const std::string& name, std::string& out, size_t maxBytes) const;
  ReadOutcome ReadRegularFile(const std::string& name, std::vector<uint8_t>& out, size_t maxBytes) const;

  // Makes a new file named prefix + six letters or digits (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less the
  // umask): nothing planted at the name can take or redirect it. Returns the descriptor with name set, or -1.
  int CreateTempFile(const std::string& prefix, std::string& name) const;
  bool Rename(const std::string& from, const std::string& to) const;  // renameat within this folder
  bool Remove(const std::string& name) const;                         // a file (or link) at name
  void Sync() const;                                                  // flushes the folder's entries to disk

  // Writes data to a temporary file of its own beside name (name + tempInfix + six letters or digits), flushes it,
  // renames it over name and flushes the folder: a reader sees the old file or the new one, never a part. Something
  // at name that is not a regular file (a link, a folder, a FIFO) is never replaced. On failure name stays as it was
  // and the temporary file is removed. written, when given, receives the stat of the file written.
  bool ReplaceFile(const std::string& name, const std::string& data, struct stat* written = nullptr,
                   const std::string& tempInfix = ".tmp-") const;

private:
  explicit OpenedFolder(int fd) : mFd(fd) {}
  int mFd = -1;
};

// An advisory lock (flock) on a lock file in an opened folder, held while this lives.
class FolderLock {
public:
  enum class State {
    Held,
    Busy,   // another holder kept it for longer than the patience, or stop was set
    NoLock  // no lock file (not there and not to be made, a link, a read-only folder) or no locks on this file system
  };
  // Opens name without following a link (made when create is set) and tries the lock every millisecond until it
  // is held, patience has passed or stop is set.
  FolderLock(const OpenedFolder& folder, const std::string& name, bool create, std::chrono::milliseconds patience,
             const std::atomic<bool>* stop = nullptr);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  State state() const { return mState; }

private:
  int mFd = -1;
  State mState = State::NoLock;
};

// A file that a stored path names: the folder it is in, opened once, and its name there.
struct ResolvedFile {
  OpenedFolder folder;
  std::string name;
  bool throughLink = false;  // the name the path gave was a link: folder and name are where it led
};

enum class ResolveOutcome {
  Resolved,    // folder open; at name is a file, nothing, or anything else but a link
  NoFolder,    // the folder part could not be opened (missing, not a folder, not searchable)
  BrokenLink,  // the last part is a link that leads nowhere: dangling, looping, too long a chain, or ending in "/"
  BadPath      // empty, or ends in "/", "." or ".."
};

// Splits path at its last "/" (no "/": the current folder), opens the folder part once and resolves the name in it.
// out is set only when the outcome is Resolved.
ResolveOutcome ResolveFile(const std::string& path, ResolvedFile& out);
// The same for a name in a folder already open (a sidecar beside a file): a link at name is followed, up to 40 links,
// each target's folder opened once, relative targets from the folder the link is in.
ResolveOutcome ResolveName(const OpenedFolder& folder, const std::string& name, ResolvedFile& out);

}  // namespace kv::platform
