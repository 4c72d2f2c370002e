#pragma once
// A growable byte block for state chunks. Values are stored little-endian; every read is bounds-checked and
// returns the position after the value, or -1 when the chunk is too short (the output is then left untouched).
// Writes return the new size, or -1 when refused (null data, a negative size, a chunk past 2 GiB).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace iplug {

class IByteChunk {
public:
  int PutBytes(const void* data, int size);
  int GetBytes(void* out, int size, int startPos) const;

  template <typename T>
  int Put(const T* value)
  {
    static_assert(std::is_arithmetic_v<T>);
    uint8_t buf[sizeof(T)];
    std::memcpy(buf, value, sizeof(T));
    if constexpr (!kHostIsLittleEndian) ReverseBytes(buf, sizeof(T));
    return PutBytes(buf, sizeof(T));
  }

  template <typename T>
  int Get(T* value, int startPos) const
  {
    static_assert(std::is_arithmetic_v<T>);
    uint8_t buf[sizeof(T)];
    const int pos = GetBytes(buf, sizeof(T), startPos);
    if (pos < 0) return -1;
    if constexpr (!kHostIsLittleEndian) ReverseBytes(buf, sizeof(T));
    std::memcpy(value, buf, sizeof(T));
    return pos;
  }

  // A 32-bit length followed by the bytes. GetStr refuses a length that runs past the end.
  int PutStr(const std::string& s);
  int GetStr(std::string& s, int startPos) const;

  int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(size > 0 ? size_t(size) : 0); }
  int Size() const { return int(mBytes.size()); }
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }
  bool operator==(const IByteChunk& o) const { return mBytes == o.mBytes; }

private:
  static constexpr bool kHostIsLittleEndian = (std::endian::native == std::endian::little);
  static void ReverseBytes(uint8_t* p, size_t n)
  {
    for (size_t i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
  }
  std::vector<uint8_t> mBytes;
};

}  // namespace iplug
