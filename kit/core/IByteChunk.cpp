/*
 * Appends to and reads from the byte vector with int positions; the string functions build on the
 * raw byte ones.
 */
#include "kit/core/IByteChunk.h"

#include <climits>

namespace iplug {

int IByteChunk::PutBytes(const void* data, int size)
{
  if (size < 0 || (size > 0 && data == nullptr)) return -1;
  if (size > INT_MAX - Size()) return -1;  // positions are ints; a larger chunk could not be read back
  const auto* bytes = static_cast<const uint8_t*>(data);
  mBytes.insert(mBytes.end(), bytes, bytes + size);
  return Size();
}

int IByteChunk::GetBytes(void* out, int size, int startPos) const
{
  if (startPos < 0 || size < 0 || (size > 0 && out == nullptr)) return -1;
  // Widened to 64 bits so that a large startPos plus size cannot overflow and slip past the check.
  if (int64_t(startPos) + size > Size()) return -1;
  if (size > 0) std::memcpy(out, mBytes.data() + startPos, size_t(size));
  return startPos + size;
}

int IByteChunk::PutStr(const std::string& s)
{
  if (s.size() > size_t(INT_MAX)) return -1;
  const int32_t length = int32_t(s.size());
  const int before = Size();
  if (Put(&length) < 0 || PutBytes(s.data(), length) < 0) {
    // Takes back a length already written, so a refused string leaves the chunk as it was.
    Resize(before);
    return -1;
  }
  return Size();
}

int IByteChunk::GetStr(std::string& s, int startPos) const
{
  int32_t length = 0;
  const int pos = Get(&length, startPos);
  // Subtracting avoids overflow in pos + length. In a 10-byte chunk read from 0, pos is 4, so a
  // length of 7 is refused.
  if (pos < 0 || length < 0 || length > Size() - pos) return -1;
  s.assign(reinterpret_cast<const char*>(mBytes.data()) + pos, size_t(length));
  return pos + length;
}

}  // namespace iplug
