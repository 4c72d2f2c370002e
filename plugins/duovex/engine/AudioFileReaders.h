#pragma once
// WAV and AIFF decoded whole into two float channels at the file's own rate. Every failure throws
// std::runtime_error with a short fixed text that the source list shows.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "FileWorkCancel.h"

namespace kelvara {

struct DecodedAudio {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  std::vector<float> left;
  std::vector<float> right;  // a copy of left for mono files
};

// A regular file open for reading. Anything else is refused before it is opened and again after it, and the open
// itself never waits, so a pipe or device named by a state, or put in a file's place after the check, cannot block
// the reader.
class ReadOnlyFile {
public:
  explicit ReadOnlyFile(const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return fd >= 0; }
  int64_t Size() const { return size; }
  int Descriptor() const { return fd; }
  // Exactly n bytes from offset on, else false.
  bool ReadAt(int64_t offset, void* out, size_t n) const;
  // The descriptor, now the caller's to close.
  int Release();

private:
  int fd = -1;
  int64_t size = 0;
};

// Room for the frames a header announces, but never more than a file of fileBytes can hold at framesPerByte: a size
// field alone cannot make a decoder take memory.
void ReserveAnnounced(DecodedAudio& audio, uint64_t announced, int64_t fileBytes, uint64_t framesPerByte);

// frameLimit 0: 1800 s at the file's rate. A file of more than kMaxChunks chunks is refused ("Too many WAV chunks",
// "Too many AIFF chunks"); a set cancel check ends the reading with FileWorkCancelled.
inline constexpr int64_t kMaxChunks = 65536;
DecodedAudio ReadWav(const std::filesystem::path& path, uint64_t frameLimit = 0, const CancelCheck& cancel = {});
DecodedAudio ReadAiff(const std::filesystem::path& path, uint64_t frameLimit = 0, const CancelCheck& cancel = {});

}  // namespace kelvara
