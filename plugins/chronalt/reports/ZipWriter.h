#pragma once
// A ZIP archive built in memory with every member stored uncompressed: enough for the .xlsx packages the reports
// write, and no compression library to carry. Sizes and offsets are 32-bit and counts 16-bit (no ZIP64).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chronalt {

struct ZipEntryRecord {
  std::string name;
  uint32_t crc = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

// The CRC-32 of the ZIP format (reflected 0xEDB88320); its table is a constant, safe on any thread.
uint32_t ZipCrc32(std::string_view data);

class ZipWriter {
public:
  // Room for an archive of about this many bytes, so large members are written without the buffer moving.
  void Reserve(size_t bytes) { mBytes.reserve(bytes); }
  // Appends one stored member; members keep the order of the calls.
  void AddEntry(const std::string& name, std::string_view data);
  // A member written in place: append its bytes to the returned archive buffer, then call EndEntry, which fills in
  // its size and CRC. Nothing else is added in between.
  std::string& BeginEntry(const std::string& name);
  void EndEntry();
  // Appends the central directory and the end record and returns the whole archive. Called once.
  std::string Finish();
  // Appends the low 16 bits, low byte first.
  void PutU16(uint32_t value);

private:
  void PutU32(uint32_t value);
  void SetU32(size_t at, uint32_t value);

  std::string mBytes;
  std::vector<ZipEntryRecord> mEntries;
  size_t mOpenData = 0;  // where the open member's bytes start
};

}  // namespace chronalt
