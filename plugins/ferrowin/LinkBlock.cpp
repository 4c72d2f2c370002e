#include "LinkBlock.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/RandomSource.h"
#include "platform/SharedMemory.h"
#include "platform/WallClock.h"

namespace ferrowin {

int64_t NowMs() { return kv::platform::WallClockMs(); }

int64_t MakeInstanceId()
{
  for (;;) {
    const uint64_t a = (uint64_t(kv::platform::RandomU32()) << 32) | kv::platform::RandomU32();
    const auto ms = uint64_t(NowMs());
    if (a != ms) return int64_t(a ^ ms);
  }
}

const char* LinkName()
{
  const char* name = std::getenv("KV_FERROWIN_LINK_NAME");
  return name && *name ? name : "Local\\KVFerrowin.link.v1";
}

LinkHandle OpenLinkBlock()
{
  if (void* view = kv::platform::OpenSharedMemory(LinkName(), sizeof(LinkBlock)))
    return {static_cast<LinkBlock*>(view), true};
  // Lives until the process ends, like the mapping.
  static LinkBlock* const fallback = new LinkBlock{};
  return {fallback, false};
}

namespace {
struct Holds {
  std::mutex lock;
  int count = 0;
  LinkHandle handle;
};
Holds& ProcessHolds()
{
  static Holds holds;
  return holds;
}
}  // namespace

LinkHold::LinkHold()
{
  Holds& holds = ProcessHolds();
  const std::lock_guard lock(holds.lock);
  if (holds.count++ == 0) holds.handle = OpenLinkBlock();
  mHandle = holds.handle;
}

LinkHold::~LinkHold()
{
  Holds& holds = ProcessHolds();
  const std::lock_guard lock(holds.lock);
  if (--holds.count == 0 && holds.handle.shared) kv::platform::CloseSharedMemory(holds.handle.block);
}

int64_t ElapsedMs(int64_t now, int64_t then)
{
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(now, then, &elapsed) || elapsed < -kTakenMs) return std::numeric_limits<int64_t>::max();
  return elapsed;
}

bool SenderLive(const LinkChannel& channel, int64_t now)
{
  return Load(channel.senderId) != 0 && ElapsedMs(now, LoadRefresh(channel.senderRefreshMs)) < kLiveMs;
}

bool ChannelTaken(const LinkChannel& channel, int64_t ownId, int64_t now)
{
  const int64_t id = Load(channel.senderId);
  return id != 0 && id != ownId && ElapsedMs(now, LoadRefresh(channel.senderRefreshMs)) < kTakenMs;
}

bool ReceiverLinked(const LinkChannel& channel, int64_t now)
{
  return Load(channel.receiverId) != 0 && ElapsedMs(now, Load(channel.receiverRefreshMs)) < kLiveMs;
}

bool ClaimChannel(LinkChannel& channel, int64_t ownId, int64_t now)
{
  const int64_t seen = Load(channel.senderId);
  if (seen == ownId) return true;
  if (seen != 0 && ElapsedMs(now, LoadRefresh(channel.senderRefreshMs)) < kTakenMs) return false;
  if (!CompareAndSwap(channel.senderId, seen, ownId)) return false;
  Store(channel.historyCount, int64_t{0});
  return true;
}

void ReleaseChannel(LinkChannel& channel, int64_t ownId)
{
  if (Load(channel.senderId) == ownId) {
    // The refresh time goes last: while it is fresh no other sender may take the channel, so none can claim it
    // in the middle of the clearing and lose its first values to it.
    Store(channel.momentaryPower, 0.0);
    Store(channel.shortTermPower, 0.0);
    Store(channel.integratedPower, 0.0);
    Store(channel.nameToken, uint64_t{0});
    Store(channel.historyCount, int64_t{0});
    StoreRefresh(channel.senderRefreshMs, int64_t{0});
    CompareAndSwap(channel.senderId, ownId, 0);
  }
  if (Load(channel.receiverId) == ownId) {
    Store(channel.receiverRefreshMs, int64_t{0});
    CompareAndSwap(channel.receiverId, ownId, 0);
  }
}

void ReleaseAllChannels(LinkBlock& block, int64_t ownId)
{
  for (LinkChannel& channel : block.channels) ReleaseChannel(channel, ownId);
}

bool SpanReadable(int64_t writePosition, int64_t start, int64_t count)
{
  // Written in this order so that no value from the block can overflow the arithmetic.
  if (start < 0 || count < 0 || count > kMaxRingLag || writePosition < 0) return false;
  if (start > writePosition - count) return false;  // not written yet
  return writePosition - start <= kMaxRingLag;        // overwritten or about to be
}

bool ReadSenderRing(const LinkAudio& audio, int channel, int64_t start, int64_t count, float* destination,
                    int64_t writePosition)
{
  if (channel < 0 || channel > 1 || !SpanReadable(writePosition, start, count)) return false;
  const float* ring = audio.samples + size_t(channel) * kRingSize;
  // Acquire loads keep the position read below after every sample read (a fence would do the same, but thread
  // sanitizers do not follow fences).
  for (int64_t k = 0; k < count; ++k) {
    float& sample = const_cast<float&>(ring[(start + k) & (kRingSize - 1)]);
    const float v = std::atomic_ref<float>(sample).load(std::memory_order_acquire);
    destination[k] = std::fabs(v) <= kMaxSenderSample ? v : 0.f;  // false for NaN too
  }
  // A writer in another process may have gone on meanwhile: the copy counts only if the span is still readable
  // from the position seen after it.
  return SpanReadable(Load(audio.writePosition), start, count);
}

ChannelSnapshot ReadChannelSnapshot(const LinkChannel& channel, int64_t now)
{
  ChannelSnapshot s;
  const int64_t id = Load(channel.senderId);
  if (id == 0) return s;
  s.present = true;
  s.senderId = id;
  s.age = ElapsedMs(now, LoadRefresh(channel.senderRefreshMs));
  s.alive = s.age < kLiveMs;
  s.momentaryPower = Load(channel.momentaryPower);
  s.shortTermPower = Load(channel.shortTermPower);
  s.integratedPower = Load(channel.integratedPower);
  s.generation = Load(channel.generation);
  s.nameToken = Load(channel.nameToken);
  return s;
}

double MeanSquareToLufs(double meanSquare)
{
  if (!(meanSquare > 0.0)) return -std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(meanSquare) - 0.691;
}

}  // namespace ferrowin
