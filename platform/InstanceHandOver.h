#pragma once
// Hands a later start's arguments to the running instance of a program: a per-user Unix socket beside the
// single-instance lock. The running instance accepts only peers of its own user and bounded messages.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

inline constexpr size_t kMaxHandOverBytes = 256 * 1024;

// Where the running instance listens: "kelvara-<word>.sock" in the word's private folder (platform/PrivateFolder.h).
// Empty when no such folder of the user's own is named.
std::string HandOverSocketPath(const std::string& word);

class HandOverListener {
public:
  // Null when the socket cannot be made; replaces a stale socket left by an instance that ended. Makes the word's
  // private folder when there is none yet.
  static std::unique_ptr<HandOverListener> Listen(const std::string& word);
  ~HandOverListener();
  HandOverListener(const HandOverListener&) = delete;
  HandOverListener& operator=(const HandOverListener&) = delete;

  int Fd() const { return mFd; }
  // One waiting peer's arguments; nothing for a peer of another user, a message over the bound or one cut short.
  std::optional<std::vector<std::string>> Accept();

private:
  HandOverListener(int fd, std::string path) : mFd(fd), mPath(std::move(path)) {}
  int mFd;
  std::string mPath;
};

// Sends the arguments to the running instance; false when none listens or the message is too long.
bool SendHandOver(const std::string& word, const std::vector<std::string>& arguments);

// The message's bytes: every argument followed by a zero byte. Decoding refuses oversized input.
std::string EncodeHandOver(const std::vector<std::string>& arguments);
std::optional<std::vector<std::string>> DecodeHandOver(const std::string& bytes);

}  // namespace kv::platform
