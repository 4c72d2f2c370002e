#include "allocation_limit.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

namespace pondrel {

namespace {

// FFmpeg's own default, which the limit never exceeds and which returns once no file is read.
constexpr std::uint64_t kDefaultLimit = INT_MAX;

std::mutex limitMutex;
std::multiset<std::uint64_t> filesBeingRead;

void applyLimit() {
  const std::uint64_t limit =
      filesBeingRead.empty()
          ? kDefaultLimit
          : std::min(kDefaultLimit - AllocationLimit::kAllowance, *filesBeingRead.rbegin()) + AllocationLimit::kAllowance;
  av_max_alloc(static_cast<std::size_t>(limit));
}

}  // namespace

AllocationLimit::AllocationLimit(std::uint64_t fileSize) : fileSize_(fileSize) {
  const std::lock_guard lock(limitMutex);
  filesBeingRead.insert(fileSize_);
  applyLimit();
}

AllocationLimit::~AllocationLimit() {
  const std::lock_guard lock(limitMutex);
  filesBeingRead.erase(filesBeingRead.find(fileSize_));
  applyLimit();
}

}  // namespace pondrel
