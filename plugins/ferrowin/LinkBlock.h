#pragma once
// The block of memory through which loudness-matching instances meet, in this process and in others: 16 channel
// records and 16 audio rings. The byte layout is shared with instances of other builds and processes.
//
// Everything in the block may have been written by a crashed or foreign process: every reader checks what it reads
// (channel indices, positions, counts, rates) before using it to address memory. All accesses go through atomic
// references: the one-writer fields with relaxed order (plain stores on x86), ownership by compare-and-swap.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ferrowin {

constexpr int kNumChannels = 16;
constexpr int kHistorySize = 256;
constexpr int kRingSize = 65536;
constexpr int64_t kMaxRingLag = 61440;  // a reader keeps 4,096 samples away from the writer
// A writer makes at most this many samples visible at once: samples it is still writing lie outside every span
// a reader may take.
constexpr int64_t kMaxWritePiece = kRingSize - kMaxRingLag;
constexpr int64_t kLiveMs = 750;        // a sender or receiver refreshed this recently is live
constexpr int64_t kTakenMs = 5000;      // a channel refreshed this recently is taken for other senders
constexpr float kMaxSenderSample = 1000.f;  // +60 dBFS: beyond any audio a sender passes on

struct LinkChannel {
  int64_t senderId;
  int64_t senderRefreshMs;
  double momentaryPower;
  double shortTermPower;
  double integratedPower;
  int64_t generation;
  uint64_t nameToken;
  int64_t autoLinked;
  int64_t receiverId;
  int64_t receiverRefreshMs;
  double receiverGainDb;
  int64_t historyCount;
  float history[kHistorySize];
  uint8_t reserved[64];
};

struct LinkAudio {
  int64_t senderId;
  int64_t writePosition;
  int32_t channelCount;
  int32_t sampleRate;
  float samples[2 * kRingSize];
};

struct LinkBlock {
  LinkChannel channels[kNumChannels];
  LinkAudio audio[kNumChannels];
};

static_assert(std::endian::native == std::endian::little, "the block is little-endian");
static_assert(sizeof(LinkChannel) == 1184 && offsetof(LinkChannel, historyCount) == 0x58 &&
              offsetof(LinkChannel, history) == 0x60 && offsetof(LinkChannel, reserved) == 0x460);
static_assert(sizeof(LinkAudio) == 524312 && offsetof(LinkAudio, sampleRate) == 0x14 &&
              offsetof(LinkAudio, samples) == 0x18);
static_assert(offsetof(LinkBlock, audio) == 0x4A00 && sizeof(LinkBlock) == 8407936);
static_assert(std::atomic_ref<int64_t>::is_always_lock_free && std::atomic_ref<double>::is_always_lock_free &&
              std::atomic_ref<float>::is_always_lock_free);

// Relaxed access to one field of the block.
template <typename T>
T Load(const T& field)
{
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T>
void Store(T& field, T value)
{
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
// The refresh time closes a publish: its store releases the fields written before it, its load acquires them.
inline int64_t LoadRefresh(const int64_t& field)
{
  return std::atomic_ref<int64_t>(const_cast<int64_t&>(field)).load(std::memory_order_acquire);
}
inline void StoreRefresh(int64_t& field, int64_t value)
{
  std::atomic_ref<int64_t>(field).store(value, std::memory_order_release);
}
// The audio ring's write position closes a block write the same way.
inline int64_t LoadWritePosition(const LinkAudio& audio) { return LoadRefresh(audio.writePosition); }
inline void StoreWritePosition(LinkAudio& audio, int64_t value) { StoreRefresh(audio.writePosition, value); }
inline bool CompareAndSwap(int64_t& field, int64_t expected, int64_t desired)
{
  return std::atomic_ref<int64_t>(field).compare_exchange_strong(expected, desired, std::memory_order_seq_cst);
}

// Wall-clock milliseconds since 1970, the one clock every process compares.
int64_t NowMs();
// A random instance id XOR the clock, never 0.
int64_t MakeInstanceId();

struct LinkHandle {
  LinkBlock* block = nullptr;
  bool shared = false;
};

// The mapping name, "Local\KVFerrowin.link.v1", unless the environment variable KV_FERROWIN_LINK_NAME names another
// one (tests use it so that they never meet a user's instances).
const char* LinkName();
// The named block, or a zeroed block in process memory when the named one cannot be had.
LinkHandle OpenLinkBlock();

// The process's hold on the link block while an instance (or a test) uses it: the first hold opens the block, the
// last one lets go of it, and the last process to let go removes the named block.
class LinkHold {
public:
  LinkHold();
  ~LinkHold();
  LinkHold(const LinkHold&) = delete;
  LinkHold& operator=(const LinkHold&) = delete;

  LinkBlock* Block() const { return mHandle.block; }
  bool Shared() const { return mHandle.shared; }

private:
  LinkHandle mHandle;
};

// now - then in milliseconds for a time read from the block: a time from the far future (or one that would
// overflow) counts as ancient, so garbage never keeps a record alive.
int64_t ElapsedMs(int64_t now, int64_t then);

// Ownership and liveness rules.
bool SenderLive(const LinkChannel& channel, int64_t now);
// Taken for any sender but `ownId`.
bool ChannelTaken(const LinkChannel& channel, int64_t ownId, int64_t now);
bool ReceiverLinked(const LinkChannel& channel, int64_t now);
// Takes the channel for `ownId` unless another sender refreshed it less than 5 s ago or won the swap.
bool ClaimChannel(LinkChannel& channel, int64_t ownId, int64_t now);
// Gives up the sender role and the receiver role of `ownId` on the channel; the fields are cleared before the
// releasing swap, so that a sender taking the channel at that moment never loses its fresh values.
void ReleaseChannel(LinkChannel& channel, int64_t ownId);
// ReleaseChannel on every record.
void ReleaseAllChannels(LinkBlock& block, int64_t ownId);

// The audio span [start, start + count) is written and not yet overwritten by a writer at writePosition.
bool SpanReadable(int64_t writePosition, int64_t start, int64_t count);
// Copies channel (0 or 1) of positions start .. start + count - 1 into destination; false when the span is not
// readable, was overwritten while it was copied (the destination then holds nothing to use) or the channel does
// not exist. Samples that are not finite or lie beyond kMaxSenderSample (a crashed or foreign writer) are copied
// as silence.
bool ReadSenderRing(const LinkAudio& audio, int channel, int64_t start, int64_t count, float* destination,
                    int64_t writePosition);

// A reader's copy of a channel record.
struct ChannelSnapshot {
  bool present = false;
  bool alive = false;
  int64_t age = 0;
  int64_t senderId = 0;
  double momentaryPower = 0.0, shortTermPower = 0.0, integratedPower = 0.0;
  int64_t generation = 0;
  uint64_t nameToken = 0;
};
ChannelSnapshot ReadChannelSnapshot(const LinkChannel& channel, int64_t now);

// 10 log10(p) - 0.691, -infinity for p <= 0 (and for a value that is not a number).
double MeanSquareToLufs(double meanSquare);

}  // namespace ferrowin
