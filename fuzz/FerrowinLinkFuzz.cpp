// Ferrowin's link block as another process may have left it: the bytes become channel records, audio ring headers
// and ring samples, and everything that reads the block runs over it: the record checks, the snapshots, automatic
// pairing, a receiving (or sending) instance for a few blocks and the chain-latency estimate. Whatever the block
// holds, the receiver's output stays finite for finite input.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AutoPairing.h"
#include "ChainLatency.h"
#include "LinkBlock.h"
#include "LinkClient.h"
#include "FuzzCheck.h"

namespace {

using namespace ferrowin;

constexpr int64_t kNow = 1'700'000'000'000;  // the records of the seeds are refreshed just before it
constexpr int64_t kOwnId = 0x1234;

int64_t Clock() { return kNow; }

// Consumes the input from the front.
struct Bytes {
  const uint8_t* data;
  size_t size;

  size_t Take(void* destination, size_t n)
  {
    n = std::min(n, size);
    if (n == 0) return 0;
    std::memcpy(destination, data, n);
    data += n;
    size -= n;
    return n;
  }
  uint8_t Byte()
  {
    uint8_t b = 0;
    Take(&b, 1);
    return b;
  }
};

struct AudioHeader {
  int64_t senderId, writePosition;
  int32_t channelCount, sampleRate;
};
static_assert(sizeof(AudioHeader) == offsetof(LinkAudio, samples));

}  // namespace

// Input: 4 control bytes (link channel, switches, frames per block, number of blocks; the last two unused when the
// latency is estimated), the 16 channel records, the 16 audio ring headers, then samples that go into every ring
// just before its write position.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static auto* block = new LinkBlock{};
  Bytes in{data, size};
  const int linkChannel = in.Byte() % (kNumChannels + 1);
  const uint8_t switches = in.Byte();
  // The chain-latency estimate needs 16,384 linked samples and is slow under the fuzzer's instrumentation, so only
  // inputs with the top switch run that long.
  const bool estimateLatency = (switches & 0xC0) == 0xC0;
  const int frames = estimateLatency ? 4096 : 64 * (1 + in.Byte() % 16);
  const int blocks = estimateLatency ? 4 : 1 + in.Byte() % 4;

  std::memset(block->channels, 0, sizeof block->channels);
  in.Take(block->channels, sizeof block->channels);
  std::vector<float> samples;
  for (LinkAudio& audio : block->audio) {
    AudioHeader header{};
    in.Take(&header, sizeof header);
    std::memcpy(&audio, &header, sizeof header);
  }
  samples.resize(std::min<size_t>(in.size / sizeof(float), 2 * size_t(kRingSize)));
  in.Take(samples.data(), samples.size() * sizeof(float));
  // The samples go just before each ring's write position; what the previous input put there is cleared first.
  static std::array<size_t, kNumChannels> lastEnd{};
  static size_t lastCount = 0;
  const auto put = [&](int k, size_t end, const float* values, size_t count) {
    constexpr size_t kLength = 2 * size_t(kRingSize);
    float* ring = block->audio[k].samples;
    for (size_t i = 0; i < count; ++i) ring[(end + kLength - count + i) % kLength] = values ? values[i] : 0.f;
  };
  for (int k = 0; k < kNumChannels; ++k) put(k, lastEnd[size_t(k)], nullptr, lastCount);
  for (int k = 0; k < kNumChannels; ++k) {
    lastEnd[size_t(k)] = size_t(uint64_t(block->audio[k].writePosition) % uint64_t(kRingSize)) * 2;
    put(k, lastEnd[size_t(k)], samples.data(), samples.size());
  }
  lastCount = samples.size();

  for (const LinkChannel& channel : block->channels) {
    (void)ReadChannelSnapshot(channel, kNow);
    (void)SenderLive(channel, kNow);
    (void)ChannelTaken(channel, kOwnId, kNow);
    (void)ReceiverLinked(channel, kNow);
  }
  std::vector<float> copy(4096);
  for (const LinkAudio& audio : block->audio) {
    const int64_t written = LoadWritePosition(audio);
    int64_t start = 0;
    if (__builtin_sub_overflow(written, int64_t{4096}, &start)) continue;  // as the readers refuse it unread
    for (int c = 0; c < 3; ++c) (void)ReadSenderRing(audio, c, start, 4096, copy.data(), written);
  }

  float ownHistory[kHistorySize];
  for (int i = 0; i < kHistorySize; ++i) ownHistory[i] = -30.f + float(i % 7);
  AutoPairing pairing;
  (void)pairing.Update(*block, kOwnId, uint64_t(switches), ownHistory, kHistorySize, kNow);

  auto client = std::make_unique<LinkClient>(kOwnId);
  client->Reset(48000.0);
  LinkParams params;
  params.receive = (switches & 1) == 0;
  params.linkChannel = linkChannel;
  params.chainOff = (switches & 2) != 0;
  params.match = (switches & 4) != 0;
  params.transportRunning = (switches & 8) != 0;
  params.measure = (switches >> 4) % 3;
  params.nameToken = switches;
  std::vector<double> left(static_cast<size_t>(frames)), right(left), outLeft(left), outRight(left);
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < frames; ++i) {
      left[size_t(i)] = 0.5 * std::sin(0.01 * (b * frames + i));
      right[size_t(i)] = 0.25 * std::sin(0.013 * (b * frames + i));
    }
    const double* ins[2] = {left.data(), right.data()};
    double* outs[2] = {outLeft.data(), outRight.data()};
    LinkResult result;
    client->ProcessLink(result, ins, 2, outs, 2, frames, block, params, &Clock);
    for (int i = 0; i < frames; ++i) Check(std::isfinite(outLeft[size_t(i)]) && std::isfinite(outRight[size_t(i)]));
  }
  if (estimateLatency) {
    ChainLatency latency;
    (void)latency.Update(*block, client->channel, *client);
  }
  ReleaseAllChannels(*block, kOwnId);
  return 0;
}
