#pragma once
// The user-interface side of the player's command queue: posts commands and keeps every source it hands over alive
// until the audio thread gives it back. User-interface thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "Player.h"

namespace kelvara {

class CommandQueue {
public:
  explicit CommandQueue(Player& player) : mPlayer(&player) {}
  ~CommandQueue();
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // False when the queue is full: the source is then released and nothing changes. A source with the very samples
  // of the one it replaces (a file prepared anew) is marked so, and the player carries on without a crossfade.
  bool PostSource(uint8_t side, std::shared_ptr<const PreparedSource> source);
  // Any other command; false when the queue is full (the command is dropped).
  bool Post(const AudioCommand& command);
  // Takes back the sources the audio thread returned; a source goes when its last post came back.
  void CollectReplies();

  int32_t PostCount(const PreparedSource* source) const;
  size_t HeldSources() const { return mTable.size(); }
  Player& GetPlayer() { return *mPlayer; }

private:
  struct Entry {
    std::shared_ptr<const PreparedSource> source;
    int32_t posts = 0;
  };
  Player* mPlayer;
  std::map<const PreparedSource*, Entry> mTable;
  const PreparedSource* mPosted[2] = {nullptr, nullptr};  // the last source posted for each side
};

}  // namespace kelvara
