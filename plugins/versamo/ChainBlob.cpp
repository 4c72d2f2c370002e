/*
 * Turns the list of chain entries into one flat little-endian byte block and back. The writer
 * appends a header and then the fields of each entry, with a length before each text and state.
 * The reader walks the same sequence with a cursor that checks the remaining bytes before it
 * moves. Fields carry no tags, so the order in WriteChainBlob and ReadEntry must change together.
 */
#include "ChainBlob.h"

#include <cstring>
#include <string>

namespace pc {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  // Shifting fixes the byte order whatever the machine: the marker 0x56504331 is stored as 31 43
  // 50 56.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& s)
{
  PutU32(out, uint32_t(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Reads little-endian fields; every read checks what is left first.
class Reader {
public:
  Reader(const uint8_t* bytes, size_t length) : mBytes(bytes), mLength(length) {}
  size_t Pos() const { return mPos; }
  void Seek(size_t pos) { mPos = pos; }
  bool U32(uint32_t& v)
  {
    if (mLength - mPos < 4) return false;
    v = uint32_t(mBytes[mPos]) | uint32_t(mBytes[mPos + 1]) << 8 | uint32_t(mBytes[mPos + 2]) << 16 |
        uint32_t(mBytes[mPos + 3]) << 24;
    mPos += 4;
    return true;
  }
  bool I32(int32_t& v)
  {
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool Bytes(size_t n, const uint8_t*& p)
  {
    // Compares with what is left instead of adding n to the position, a sum that could wrap for a
    // huge length.
    if (uint64_t(n) > uint64_t(mLength - mPos)) return false;
    p = mBytes + mPos;
    mPos += n;
    return true;
  }
  bool Text(std::string& s)
  {
    uint32_t n = 0;
    const uint8_t* p = nullptr;
    if (!U32(n) || !Bytes(n, p)) return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    return true;
  }

private:
  const uint8_t* mBytes;
  size_t mLength;
  size_t mPos = 0;
};

bool ReadEntry(Reader& r, ChainEntry& e)
{
  int32_t format = 0, bypass = 0;
  uint32_t stateLength = 0;
  const uint8_t* state = nullptr;
  // Stops at the first field that fails, leaving e half filled; ReadChainBlob then drops it.
  if (!r.I32(e.chain) || !r.I32(e.slot) || !r.I32(format) || !r.Text(e.ref.path) || !r.Text(e.ref.id) ||
      !r.Text(e.ref.name) || !r.Text(e.ref.vendor) || !r.I32(bypass) || !r.U32(stateLength) ||
      !r.Bytes(stateLength, state))
    return false;
  e.ref.format = format;
  e.bypass = bypass != 0;
  e.state.assign(state, state + stateLength);
  return true;
}

}  // namespace

std::vector<uint8_t> WriteChainBlob(const std::vector<ChainEntry>& entries)
{
  std::vector<uint8_t> out;
  PutU32(out, kChainBlobMarker);
  PutU32(out, 1);
  PutU32(out, uint32_t(entries.size()));
  for (const ChainEntry& e : entries) {
    PutU32(out, uint32_t(e.chain));
    PutU32(out, uint32_t(e.slot));
    PutU32(out, uint32_t(e.ref.format));
    PutText(out, e.ref.path);
    PutText(out, e.ref.id);
    PutText(out, e.ref.name);
    PutText(out, e.ref.vendor);
    PutU32(out, e.bypass ? 1u : 0u);
    PutU32(out, uint32_t(e.state.size()));
    out.insert(out.end(), e.state.begin(), e.state.end());
  }
  return out;
}

bool ReadChainBlob(const uint8_t* bytes, size_t length, std::vector<ChainEntry>& entries, size_t* consumed)
{
  if (bytes == nullptr) length = 0;
  Reader r(bytes, length);
  uint32_t marker = 0;
  if (!r.U32(marker) || marker != kChainBlobMarker) return false;
  // Cleared only once the marker fits, so a block of another kind leaves the caller's list alone.
  entries.clear();
  uint32_t version = 0, count = 0;
  if (!r.U32(version) || !r.U32(count)) {
    // Counts the whole header fields present: 7 bytes give 4, 10 bytes give 8.
    if (consumed) *consumed = length < 8 ? 4 : 8;
    return false;
  }
  // No reserve from the count: a forged count must not allocate more than the bytes can hold.
  for (uint32_t i = 0; i < count; ++i) {
    ChainEntry e;
    if (!ReadEntry(r, e)) return false;
    entries.push_back(std::move(e));
  }
  if (consumed) *consumed = r.Pos();
  return true;
}

}  // namespace pc
