#pragma once
// FFmpeg's demuxers trust the sizes written in a file's headers and may ask for that much memory before they read
// a byte of it: a WAV file of 114 bytes can claim a tag of 1.6 GB. While files are read, no single allocation of
// FFmpeg's may be larger than the largest of those files could justify: its own size plus room for the usual
// buffers (probing alone takes 1 MiB). The limit is process-wide, so it follows every file being read at the time.

#include <cstddef>
#include <cstdint>

namespace pondrel {

class AllocationLimit {
public:
  // The limit covers a file of this size until the object goes.
  explicit AllocationLimit(std::uint64_t fileSize);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

  static constexpr std::size_t kAllowance = 4 * 1024 * 1024;

private:
  std::uint64_t fileSize_;
};

}  // namespace pondrel
