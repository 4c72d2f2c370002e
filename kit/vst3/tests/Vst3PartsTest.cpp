// The wrapper's pieces that handle outside input on their own: text fields and state streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "kit/vst3/Vst3Buses.h"
#include "kit/vst3/Vst3StateStream.h"
#include "kit/vst3/Vst3Strings.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"

namespace {

using namespace Steinberg;
using namespace iplug::vst3;

TEST(Vst3Strings, FixedFieldsAreCutAtWholeCharactersAndTerminated)
{
  // The count passed to CopyToField includes the terminator, so four units hold at most three
  // characters: "abcdef" becomes "abc" plus the zero.
  char16 wide[4];
  CopyToField("abcdef", wide, 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  CopyToField("ab\xf0\x9f\x8e\xb8", wide, 4);  // the pair would need units 3 and 4
  EXPECT_EQ(std::u16string(wide), u"ab");

  // Two letters and three bytes fill all five places and leave none for the terminator, so the
  // whole euro sign has to go rather than its last byte.
  char8 narrow[5];
  CopyToField("ab\xe2\x82\xac", narrow, 5);  // the euro sign's three bytes do not fit after "ab"
  EXPECT_STREQ(narrow, "ab");
}

// Serves its bytes a few at a time; optionally ends with a failing read as some hosts do.
class TrickleStream final : public IBStream {
public:
  // step is the most one read hands over; failAtEnd changes only the result of a read that
  // delivers nothing.
  TrickleStream(std::vector<uint8_t> bytes, int step, bool failAtEnd)
      : mBytes(std::move(bytes)), mStep(step), mFailAtEnd(failAtEnd)
  {
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  // The streams live on the stack, so the count is a constant and release must not delete.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    // A short read is legal here and returns kResultOk. With 1016 bytes and a step of 64, large
    // requests get 64 bytes fifteen times, then 56, then 0.
    const int32 n = std::min({numBytes, mStep, int32(mBytes.size() - mPos)});
    std::memcpy(buffer, mBytes.data() + mPos, size_t(n));
    mPos += size_t(n);
    *numBytesRead = n;
    return n == 0 && mFailAtEnd ? kResultFalse : kResultOk;
  }
  // Neither writing nor seeking works, so a reader passes only if it goes strictly forward and
  // never asks for the length by seeking to the end.
  tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
  // Reports the bytes handed out so far, which is how the tests measure how far a reader went
  // before it stopped.
  tresult PLUGIN_API tell(int64* pos) override
  {
    *pos = int64(mPos);
    return kResultOk;
  }

private:
  std::vector<uint8_t> mBytes;
  size_t mPos = 0;
  int32 mStep;
  bool mFailAtEnd;
};

std::vector<uint8_t> Bytes(const iplug::IByteChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

TEST(Vst3StateStream, WritesAFrameAndReadsItBackHoweverTheHostSplitsIt)
{
  iplug::IByteChunk payload;
  // The pieces are 1, 2 and 3 bytes long in turn, 1999 bytes in all, so the payload is no multiple
  // of the steps 3 and 16 used below.
  for (int i = 0; i < 1000; ++i) payload.PutBytes("\x07\x3c\xff", 1 + i % 3);
  IPtr<MemoryStream> memory = owned(new MemoryStream());
  ASSERT_TRUE(WriteStateStream(memory, payload));
  const std::vector<uint8_t> framed(memory->getData(), memory->getData() + memory->getSize());
  // Without a bypass argument the header is 16 bytes: the tag at 0, the format at 4 and a 64-bit
  // payload size at 8.
  ASSERT_EQ(framed.size(), size_t(16 + payload.Size()));
  EXPECT_EQ(std::string(framed.begin(), framed.begin() + 4), "KVvs");

  struct Case {
    int step;
    bool failAtEnd;
  };
  // A step of 3 splits even the four-byte tag, 16 can deliver the header in one read, and 100000
  // exceeds the whole frame. The last two also end with a failing read, which must not spoil a
  // frame that is already complete.
  for (const Case& k : {Case{3, false}, Case{16, true}, Case{100000, true}}) {
    TrickleStream stream(framed, k.step, k.failAtEnd);
    StateFrame frame;
    EXPECT_TRUE(ReadStateStream(&stream, frame)) << k.step;
    EXPECT_EQ(Bytes(frame.chunk), Bytes(payload)) << k.step;
    // This checks that the optional is empty, meaning the frame says nothing about bypass, which
    // differs from a stored "off".
    EXPECT_FALSE(frame.hostBypass) << k.step;
  }
  StateFrame frame;
  EXPECT_FALSE(ReadStateStream(nullptr, frame));
  EXPECT_FALSE(WriteStateStream(nullptr, frame.chunk));
}

TEST(Vst3StateStream, TheBypassSwitchTravelsInTheHeader)
{
  iplug::IByteChunk payload;
  payload.PutBytes("abc", 3);
  for (const bool on : {true, false}) {
    IPtr<MemoryStream> memory = owned(new MemoryStream());
    ASSERT_TRUE(WriteStateStream(memory, payload, on));
    const std::vector<uint8_t> framed(memory->getData(), memory->getData() + memory->getSize());
    // A frame with the switch has four bytes of flags after the 16 common ones, so the payload
    // starts at 20.
    ASSERT_EQ(framed.size(), size_t(20 + 3));
    EXPECT_EQ(framed[4], 2) << "format 2";
    // Bit 0 of the flags holds the switch, and the flags' lowest byte comes first.
    EXPECT_EQ(framed[16], on ? 1 : 0);

    TrickleStream whole(framed, 5, false);
    StateFrame frame;
    ASSERT_TRUE(ReadStateStream(&whole, frame));
    // Comparing with a filled optional makes a missing switch fail even when on is false.
    EXPECT_EQ(frame.hostBypass, std::optional<bool>(on));
    EXPECT_EQ(Bytes(frame.chunk), Bytes(payload));

    // The controller reads the switch alone and leaves the chunk in the stream.
    TrickleStream header(framed, 64, false);
    std::optional<bool> bypass;
    ASSERT_TRUE(ReadStateBypass(&header, bypass));
    EXPECT_EQ(bypass, std::optional<bool>(on));
    int64 position = 0;
    header.tell(&position);
    // The stream would have given all 23 bytes to a larger request, so stopping at 20 shows the
    // reader asked for the header alone.
    EXPECT_EQ(position, 20);
  }
}

TEST(Vst3StateStream, RefusesFramesThatAreCutForeignOrTooLarge)
{
  iplug::IByteChunk payload;
  payload.Resize(1000);
  IPtr<MemoryStream> memory = owned(new MemoryStream());
  ASSERT_TRUE(WriteStateStream(memory, payload));
  const std::vector<uint8_t> framed(memory->getData(), memory->getData() + memory->getSize());

  std::vector<uint8_t> huge = framed;
  // The size is stored lowest byte first, so byte 12 counts units of 2^32. A reader that narrowed
  // the size to 32 bits would see 1000 again and accept the frame.
  huge[8 + 4] = 1;  // size 2^32 + 1000
  std::vector<uint8_t> foreign = framed;
  foreign[0] = 'X';
  IPtr<MemoryStream> withBypass = owned(new MemoryStream());
  ASSERT_TRUE(WriteStateStream(withBypass, payload, true));
  std::vector<uint8_t> unknownFlag(withBypass->getData(), withBypass->getData() + withBypass->getSize());
  // Bit 0 is already set by the bypass, so a reader testing only that bit would accept these
  // flags.
  unknownFlag[17] = 1;  // bit 8

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int cap;
    bool accepted;
    // An upper bound on the bytes taken: a refusal that the header alone can justify must come
    // before any payload is read.
    int64 readAtMost;
  };
  // The limits follow from the layout: 16 header bytes plus 1000 of payload make 1016, a refusal
  // on tag or size stops at 16, and one on flags at 20. The cut frames are bounded by their own
  // length.
  const Case cases[] = {
      {"exactly the cap", framed, 1000, true, 1016},
      {"one byte over the cap", framed, 999, false, 16},
      {"announcing 4 GiB", huge, kMaxStateBytes, false, 16},
      {"cut short", {framed.begin(), framed.end() - 1}, kMaxStateBytes, false, 1015},
      {"header cut short", {framed.begin(), framed.begin() + 10}, kMaxStateBytes, false, 10},
      {"foreign", foreign, kMaxStateBytes, false, 16},
      {"unknown flag", unknownFlag, kMaxStateBytes, false, 20},
      {"flags cut short", {unknownFlag.begin(), unknownFlag.begin() + 18}, kMaxStateBytes, false, 18},
  };
  for (const Case& k : cases) {
    // With failAtEnd off, the end shows only as a successful read of zero bytes, so the reader
    // must stop on that instead of retrying.
    TrickleStream stream(k.bytes, 64, false);
    StateFrame frame;
    EXPECT_EQ(ReadStateStream(&stream, frame, k.cap), k.accepted) << k.what;
    int64 position = 0;
    stream.tell(&position);
    EXPECT_LE(position, k.readAtMost) << k.what;
  }
}

// A damaged or foreign frame may announce far more than it holds: the reader must not set aside the announced size
// before the bytes arrive (a 27-byte state once cost 128 MB).
TEST(Vst3StateStream, AFrameAnnouncingMoreThanItHoldsCostsOnlyWhatArrives)
{
  iplug::IByteChunk payload;
  payload.Resize(1000);
  IPtr<MemoryStream> memory = owned(new MemoryStream());
  ASSERT_TRUE(WriteStateStream(memory, payload));
  std::vector<uint8_t> lying(memory->getData(), memory->getData() + memory->getSize());
  const uint64_t announced = uint64_t(kMaxStateBytes);
  // Only the size field at offset 8 changes; 1000 payload bytes still follow. The announced size
  // equals the cap, so the cap check alone does not refuse the frame.
  std::memcpy(lying.data() + 8, &announced, sizeof announced);

  TrickleStream stream(lying, 64, false);
  StateFrame frame;
  EXPECT_FALSE(ReadStateStream(&stream, frame));
  // The bound is far above the 1000 bytes that arrive, leaving room for a reader that grows its
  // chunk in blocks.
  EXPECT_LE(frame.chunk.Size(), 1024 * 1024);
}

// Hosts route their track into the default buses: a surround default on a stereo track left it silent.
TEST(Vst3Buses, StartInStereoAndTakeWiderLayoutsWhenAsked)
{
  using namespace Steinberg::Vst;
  Vst3Buses buses(iplug::ParseChannelIO("2-2 6-6 8-8 12-12"));
  SpeakerArrangement arr = 0;
  ASSERT_TRUE(buses.GetArrangement(kOutput, 0, arr));
  EXPECT_EQ(arr, SpeakerArr::kStereo);
  ASSERT_TRUE(buses.GetArrangement(kInput, 0, arr));
  EXPECT_EQ(arr, SpeakerArr::kStereo);

  struct Case {
    SpeakerArrangement arrangement;
    int channels;
  };
  for (const Case& k : {Case{SpeakerArr::k51, 6}, Case{SpeakerArr::k71Music, 8}, Case{SpeakerArr::k71_4, 12}}) {
    SpeakerArrangement in = k.arrangement, out = k.arrangement;
    // Input and output change together, since the channel list names only pairs of equal width.
    ASSERT_TRUE(buses.SetArrangements(&in, 1, &out, 1)) << k.channels;
    EXPECT_EQ(buses.ConnectedChannels(kInput), k.channels);
    EXPECT_EQ(buses.ConnectedChannels(kOutput), k.channels);
  }
  SpeakerArrangement mono = SpeakerArr::kMono;
  EXPECT_FALSE(buses.SetArrangements(&mono, 1, &mono, 1)) << "not listed";
  // A refused request must leave the buses as they were, here at the 12 channels the loop set
  // last.
  EXPECT_EQ(buses.Channels(kOutput), 12);
}

}  // namespace
