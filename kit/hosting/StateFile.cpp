/*
 * Converts a StateFile to and from its byte layout. Encoding appends the fields in a fixed order
 * and decoding reads them back in that same order through a bounds-checked cursor, so the two must
 * change together. Damaged input throws HostError inside the decoder, and the public function
 * hands it back as the error text of its Result.
 */
#include "StateFile.h"

#include <cstring>

#include "HostError.h"

namespace kvhost {
namespace {

constexpr char kMagic[4] = {'K', 'V', 'H', 'S'};
constexpr uint32_t kVersion = 1;
// Bounds the loop over a count read from the file: 16 parts pass, 17 are refused.
constexpr uint32_t kMaxParts = 16;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  // Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

void PutBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t size)
{
  PutU32(out, uint32_t(size));
  out.insert(out.end(), data, data + size);
}

class Reader {
public:
  explicit Reader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
  uint32_t U32()
  {
    Need(4);
    const uint8_t* p = mBytes.data() + mPos;
    mPos += 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  std::vector<uint8_t> Blob()
  {
    const uint32_t size = U32();
    // The length comes from the file, so it is checked against the bytes left before anything of
    // that size is allocated.
    Need(size);
    std::vector<uint8_t> out(mBytes.begin() + long(mPos), mBytes.begin() + long(mPos + size));
    mPos += size;
    return out;
  }
  bool AtEnd() const { return mPos == mBytes.size(); }

private:
  void Need(size_t n) const
  {
    // mPos never passes the size, so the subtraction cannot wrap. With 10 bytes and mPos at 8, n =
    // 2 passes and n = 3 throws.
    if (n > mBytes.size() - mPos) throw HostError("damaged state file (cut short)");
  }
  // Held by reference, so the bytes must outlive the reader.
  const std::vector<uint8_t>& mBytes;
  size_t mPos = 0;
};

StateFile Decode(const std::vector<uint8_t>& bytes)
{
  // Eight bytes cover the magic and the version, so the first two reads cannot run short.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) throw HostError("not a kvhost state file");
  Reader in(bytes);
  in.U32();  // magic, checked above
  const uint32_t version = in.U32();
  if (version != kVersion) throw HostError("unsupported state file version " + std::to_string(version));
  StateFile file;
  const uint32_t format = in.U32();
  if (format > 1) throw HostError("damaged state file (unknown plug-in format)");
  file.format = format == 0 ? PluginFormat::Vst3 : PluginFormat::Clap;
  const std::vector<uint8_t> id = in.Blob();
  file.pluginId.assign(id.begin(), id.end());
  const uint32_t count = in.U32();
  if (count > kMaxParts) throw HostError("damaged state file (too many parts)");
  for (uint32_t i = 0; i < count; ++i) file.parts.push_back(in.Blob());
  if (!in.AtEnd()) throw HostError("damaged state file (trailing bytes)");
  return file;
}

}  // namespace

std::vector<uint8_t> EncodeStateFile(const StateFile& file)
{
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  PutU32(out, kVersion);
  PutU32(out, file.format == PluginFormat::Vst3 ? 0 : 1);
  PutBytes(out, reinterpret_cast<const uint8_t*>(file.pluginId.data()), file.pluginId.size());
  PutU32(out, uint32_t(file.parts.size()));
  for (const auto& part : file.parts) PutBytes(out, part.data(), part.size());
  return out;
}

Result<StateFile> TryDecodeStateFile(const std::vector<uint8_t>& bytes)
{
  Result<StateFile> result;
  // The assignment is reached only once Decode has returned, so a damaged file leaves no half-read
  // parts in value.
  result.error = GuardText([&] { result.value = Decode(bytes); });
  return result;
}

}  // namespace kvhost
