#include "allocation_limit.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <climits>

namespace pondrel {

namespace {

// FFmpeg's own default, which the bound never exceeds and which returns between sections.
constexpr std::uint64_t kDefaultLimit = INT_MAX;

std::mutex& sectionMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

AllocationLimit::AllocationLimit(std::uint64_t fileSize) : section_(sectionMutex()) {
  av_max_alloc(static_cast<std::size_t>(std::min(kDefaultLimit - kAllowance, fileSize) + kAllowance));
}

AllocationLimit::~AllocationLimit() { av_max_alloc(static_cast<std::size_t>(kDefaultLimit)); }

}  // namespace pondrel
