#pragma once
// Another user's attack on a writer of a stored path, for tests of every such writer: the path runs through a folder
// link that the other user owns, and they re-point it at the victim's folder while the writer works. Two ways:
//   SwapOnAccess: the moment the writer has read the genuine file (inotify), the link is pointed at the victim and
//                 stays there, so every later walk of the path lands in the victim's folder;
//   LinkFlipper:  a thread flips the link between the two folders as fast as it can.
// FolderSnapshot then tells whether anything in the victim's folder was written, replaced or made.
//
//   kv::platform::test::PointLink(link, genuine);
//   const auto before = FolderSnapshot::Take(victim);
//   { SwapOnAccess swap(link, genuine + "/file", victim); writer(link + "/file"); EXPECT_TRUE(swap.Swapped()); }
//   EXPECT_EQ(FolderSnapshot::Take(victim), before) << FolderSnapshot::Take(victim).Difference(before);
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace kv::platform::test {

// Points link at target in one step (a new link renamed over it), as the owner of the link would.
void PointLink(const std::string& link, const std::string& target);

class SwapOnAccess {
public:
  // Watches watchedFile; at its first read (or close after reading), points link at victim. The watch is in place
  // when the constructor returns.
  SwapOnAccess(const std::string& link, const std::string& watchedFile, const std::string& victim);
  ~SwapOnAccess();
  SwapOnAccess(const SwapOnAccess&) = delete;
  SwapOnAccess& operator=(const SwapOnAccess&) = delete;
  // Whether the swap has happened; the link has then pointed at the victim ever since.
  bool Swapped() const { return mSwapped.load(); }

private:
  std::string mLink, mVictim;
  int mInotify = -1, mWake[2] = {-1, -1};
  std::atomic<bool> mSwapped{false};
  std::thread mThread;
};

class LinkFlipper {
public:
  // Starts flipping link between a and b; returns once it has flipped a few times.
  LinkFlipper(const std::string& link, const std::string& a, const std::string& b);
  ~LinkFlipper();  // stops, leaving the link at a
  LinkFlipper(const LinkFlipper&) = delete;
  LinkFlipper& operator=(const LinkFlipper&) = delete;
  uint64_t Flips() const { return mFlips.load(); }

private:
  std::atomic<bool> mStop{false};
  std::atomic<uint64_t> mFlips{0};
  std::thread mThread;
};

// Every entry of a folder and below (links not followed): its type, identity, size, mode, time of change and, for
// files, contents and for links, target.
struct FolderSnapshot {
  std::map<std::string, std::string> entries;
  static FolderSnapshot Take(const std::string& folder);
  bool operator==(const FolderSnapshot&) const = default;
  // The entries made, gone or changed since before, one a line.
  std::string Difference(const FolderSnapshot& before) const;
};

}  // namespace kv::platform::test
