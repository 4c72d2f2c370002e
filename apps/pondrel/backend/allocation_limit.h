#pragma once
// FFmpeg's demuxers trust the sizes written in a file's headers and may ask for that much memory before they read
// a byte of it: a WAV file of 114 bytes can claim a tag of 1.6 GB. While a file's container is read, no single
// allocation of FFmpeg's may be larger than that file could justify: its own size plus room for the usual buffers
// (probing alone takes 1 MiB). FFmpeg's bound is process-wide, so the files take turns: one bounded section at a
// time, each under the bound of its own file, never under a bound another file lifted.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace pondrel {

class AllocationLimit {
public:
  // Waits for any other file's section to end, then bounds FFmpeg's allocations by this file's size until the
  // object goes; FFmpeg's default bound comes back after.
  explicit AllocationLimit(std::uint64_t fileSize);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

  static constexpr std::size_t kAllowance = 4 * 1024 * 1024;

private:
  std::unique_lock<std::mutex> section_;
};

}  // namespace pondrel
