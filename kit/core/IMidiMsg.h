#pragma once
// MIDI messages and SysEx records as the kit passes them between devices, the audio side and the editor.
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace iplug {

// A short MIDI message (at most three bytes) at a sample offset inside the current block.
struct IMidiMsg {
  int mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  IMidiMsg() = default;
  IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
      : mOffset(offset), mStatus(status), mData1(data1), mData2(data2)
  {
  }
  // 0 for channel 1 .. 15 for channel 16; meaningless for system messages.
  int Channel() const { return mStatus & 0x0F; }
  // The status byte without the channel (0x80 note off, 0x90 note on, ...).
  int StatusKind() const { return mStatus & 0xF0; }
  bool operator==(const IMidiMsg&) const = default;
};

// A SysEx message as the plug-in's handlers see it: the bytes are only valid during the call.
struct ISysEx {
  int mOffset = 0;
  int mSize = 0;
  const uint8_t* mData = nullptr;
};

// A SysEx message with its bytes held in place, so rings can carry it without allocating.
struct SysExData {
  static constexpr int kMaxSize = 512;
  int mOffset = 0;
  int mSize = 0;
  uint8_t mData[kMaxSize] = {};

  SysExData() = default;
  // Bytes past kMaxSize are not kept; callers drop longer messages before.
  SysExData(int offset, int size, const uint8_t* data) : mOffset(offset), mSize(std::clamp(size, 0, kMaxSize))
  {
    if (mSize > 0) std::memcpy(mData, data, size_t(mSize));
  }
  ISysEx View() const { return ISysEx{mOffset, mSize, mData}; }
};

}  // namespace iplug
