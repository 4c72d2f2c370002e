/*
 * Builds the archive front to back in one string: each member's local header and bytes, then the
 * central directory and the end record. BeginEntry writes zeros for the CRC and sizes, which
 * EndEntry works out and patches in; Finish repeats them from the member records. Only one member
 * can be open at a time, since EndEntry takes the last record and the single mOpenData.
 */
#include "ZipWriter.h"

#include <array>

namespace chronalt {

namespace {

// Eight tables of 256 entries: table 0 is the classic byte-wise one; the others let eight bytes be taken per step
// (the same CRC, several times faster on the large sheets).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables()
{
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // Table k stands for a byte followed by k zero bytes. Each step looks up table 0 at an arbitrary
  // index, so that table must be complete first.
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

constexpr uint32_t kVersion = 20;
constexpr uint32_t kUtf8Names = 0x0800;
// Year 0 (1980), month 1, day 1: 1 << 5 | 1. A fixed date lets equal content give equal bytes.
constexpr uint32_t kDate1980 = 0x0021;

}  // namespace

uint32_t ZipCrc32(std::string_view data)
{
  uint32_t c = 0xFFFFFFFFu;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size();
  for (; n >= 8; p += 8, n -= 8) {
    // The first byte has seven more after it in the step, hence table 7. Assembling the word by
    // shifts makes the result independent of the host's byte order.
    const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^ kCrc[3][p[4]] ^
        kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
  }
  for (; n > 0; ++p, --n) c = kCrc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void ZipWriter::PutU16(uint32_t value)
{
  mBytes += char(value & 0xFF);
  mBytes += char((value >> 8) & 0xFF);
}

void ZipWriter::PutU32(uint32_t value)
{
  PutU16(value & 0xFFFF);
  PutU16(value >> 16);
}

void ZipWriter::SetU32(size_t at, uint32_t value)
{
  for (int k = 0; k < 4; ++k) mBytes[at + size_t(k)] = char((value >> (8 * k)) & 0xFF);
}

std::string& ZipWriter::BeginEntry(const std::string& name)
{
  // The offset is taken before the signature is written, as it must point at the header's start.
  mEntries.push_back({name, 0, 0, uint32_t(mBytes.size())});
  PutU32(0x04034B50);
  PutU16(kVersion);
  PutU16(kUtf8Names);
  PutU16(0);  // stored
  PutU16(0);  // time
  PutU16(kDate1980);
  PutU32(0);  // CRC, sizes: filled in by EndEntry
  PutU32(0);
  PutU32(0);
  PutU16(uint32_t(name.size()));
  PutU16(0);
  mBytes += name;
  mOpenData = mBytes.size();
  return mBytes;
}

void ZipWriter::EndEntry()
{
  ZipEntryRecord& e = mEntries.back();
  e.crc = ZipCrc32(std::string_view(mBytes).substr(mOpenData));
  e.size = uint32_t(mBytes.size() - mOpenData);
  // The CRC follows 14 bytes of header: the 4-byte signature and five 16-bit fields. Stored data
  // has the same size twice.
  SetU32(e.offset + 14, e.crc);
  SetU32(e.offset + 18, e.size);
  SetU32(e.offset + 22, e.size);
}

void ZipWriter::AddEntry(const std::string& name, std::string_view data)
{
  BeginEntry(name).append(data);
  EndEntry();
}

std::string ZipWriter::Finish()
{
  const uint32_t cdStart = uint32_t(mBytes.size());
  for (const ZipEntryRecord& e : mEntries) {
    PutU32(0x02014B50);
    PutU16(kVersion);
    PutU16(kVersion);
    PutU16(kUtf8Names);
    PutU16(0);
    PutU16(0);
    PutU16(kDate1980);
    PutU32(e.crc);
    PutU32(e.size);
    PutU32(e.size);
    PutU16(uint32_t(e.name.size()));
    PutU16(0);  // extra
    PutU16(0);  // comment
    PutU16(0);  // disk
    PutU16(0);  // internal attributes
    PutU32(0);  // external attributes
    PutU32(e.offset);
    mBytes += e.name;
  }
  // Measured before the end record is appended, which is not part of the directory.
  const uint32_t cdSize = uint32_t(mBytes.size()) - cdStart;
  PutU32(0x06054B50);
  PutU16(0);
  PutU16(0);
  PutU16(uint32_t(mEntries.size()));
  PutU16(uint32_t(mEntries.size()));
  PutU32(cdSize);
  PutU32(cdStart);
  PutU16(0);
  return std::move(mBytes);
}

}  // namespace chronalt
