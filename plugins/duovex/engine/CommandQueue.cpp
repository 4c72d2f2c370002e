/*
 * Passes commands to the player and counts the posts of each source whose raw pointer went with
 * one. Both posting methods first collect what the audio thread returned, so sources it has
 * finished with are released along the way.
 */
#include "CommandQueue.h"

namespace kelvara {

CommandQueue::~CommandQueue() = default;

bool CommandQueue::PostSource(uint8_t side, std::shared_ptr<const PreparedSource> source)
{
  CollectReplies();
  AudioCommand c;
  c.kind = uint8_t(CommandKind::SetSource);
  c.side = side ? 1 : 0;
  c.source = source.get();
  const PreparedSource* replaced = mPosted[c.side];
  if (source && replaced && replaced != source.get() && replaced->left == source->left &&
      replaced->right == source->right)
    c.value = 1.0;
  if (!mPlayer->Post(c)) return false;
  mPosted[c.side] = source.get();
  if (source) {
    // The audio thread may return the source before this entry exists, but replies are read on
    // this thread only, so the count is in place first.
    Entry& e = mTable[source.get()];
    e.source = std::move(source);
    ++e.posts;
  }
  return true;
}

bool CommandQueue::Post(const AudioCommand& command)
{
  CollectReplies();
  return mPlayer->Post(command);
}

void CommandQueue::CollectReplies()
{
  const PreparedSource* returned = nullptr;
  while (mPlayer->TakeReturnedSource(returned)) {
    const auto it = mTable.find(returned);
    if (it == mTable.end()) continue;
    // A source posted twice has posts 2: the first return leaves 1, the second erases the entry.
    if (--it->second.posts <= 0) mTable.erase(it);
  }
}

int32_t CommandQueue::PostCount(const PreparedSource* source) const
{
  const auto it = mTable.find(source);
  return it == mTable.end() ? 0 : it->second.posts;
}

}  // namespace kelvara
