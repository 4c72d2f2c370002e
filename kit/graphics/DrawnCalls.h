#pragma once
// What a frame asked the renderer to draw, call by call, so that the next frame can tell where its picture differs:
// a call with the same key (everything that decides its pixels, its box among them) in the same order among the
// others draws the same pixels again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TileRegion.h"

namespace iplug::igraphics {

struct DrawnCall {
  uint64_t key = 0;
  int image = 0;  // the paint's image, whose pixels may change under the same key
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box in the frame's pixels, [x0, x1) x [y0, y1)
};

// The call shows one of the images whose pixels changed since the last frame.
bool ShowsChangedImage(const DrawnCall& call, const std::vector<int>& changedImages);

// Hash of bytes, to build keys from the calls' parameters and vertices.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed);

class DrawnCallDiff {
public:
  // Marks in `changed` the boxes of the calls that do not draw in `now` what they drew in `before`: a call without an
  // equal one in `before`, one of `before` left without an equal one, and calls whose order among the others
  // changed. Calls showing one of `changedImages` count as changed. Pixels outside the marked region are covered by
  // the same calls in the same order in both frames.
  void MarkChanged(const std::vector<DrawnCall>& before, const std::vector<DrawnCall>& now,
                   const std::vector<int>& changedImages, TileRegion& changed);

private:
  std::vector<std::pair<uint64_t, int>> mSorted;
  std::vector<int> mNext, mMatch, mTails, mPrevious;
  std::vector<uint8_t> mKept, mUsed;
};

}  // namespace iplug::igraphics
