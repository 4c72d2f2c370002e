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
  // Appends one stored member; members keep the order of the calls.
  void AddEntry(const std::string& name, const std::string& data);
  // Appends the central directory and the end record and returns the whole archive. Called once.
  std::string Finish();
  // Appends the low 16 bits, low byte first.
  void PutU16(uint32_t value);

private:
  void PutU32(uint32_t value);

  std::string mBytes;
  std::vector<ZipEntryRecord> mEntries;
};

}  // namespace chronalt
