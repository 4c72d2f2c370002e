#include "DrawnCalls.h"

#include <algorithm>
#include <cstring>

namespace iplug::igraphics {

namespace {

uint64_t Mix(uint64_t h)
{
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

void Mark(TileRegion& region, const DrawnCall& call)
{
  region.Add(call.x0, call.y0, call.x1 - call.x0, call.y1 - call.y0);
}

}  // namespace

bool ShowsChangedImage(const DrawnCall& call, const std::vector<int>& changedImages)
{
  return call.image != 0 && std::find(changedImages.begin(), changedImages.end(), call.image) != changedImages.end();
}

uint64_t HashBytes(const void* data, size_t size, uint64_t seed)
{
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t h = seed ^ (uint64_t(size) * 0x9e3779b97f4a7c15ULL);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ Mix(word)) * 0x9e3779b97f4a7c15ULL;
  }
  uint64_t tail = 0;
  if (size > i) std::memcpy(&tail, bytes + i, size - i);  // a path without fill vertices has no array at all
  return Mix(h ^ Mix(tail ^ uint64_t(size - i)));
}

void DrawnCallDiff::MarkChanged(const std::vector<DrawnCall>& before, const std::vector<DrawnCall>& now,
                                const std::vector<int>& changedImages, TileRegion& changed)
{
  // Each call of `now` takes the first call of `before` with its key not taken yet.
  mSorted.clear();
  for (size_t i = 0; i < before.size(); ++i) mSorted.emplace_back(before[i].key, int(i));
  std::sort(mSorted.begin(), mSorted.end());
  // mNext[p]: where the next untaken entry of the run of equal keys starting at p is.
  mNext.resize(mSorted.size());
  for (size_t p = 0; p < mSorted.size(); ++p) mNext[p] = int(p);
  mMatch.assign(now.size(), -1);
  mUsed.assign(before.size(), 0);
  for (size_t i = 0; i < now.size(); ++i) {
    if (ShowsChangedImage(now[i], changedImages)) continue;
    const auto first = std::lower_bound(mSorted.begin(), mSorted.end(), std::make_pair(now[i].key, -1));
    if (first == mSorted.end() || first->first != now[i].key) continue;
    const size_t run = size_t(first - mSorted.begin());
    const size_t at = size_t(mNext[run]);
    if (at >= mSorted.size() || mSorted[at].first != now[i].key) continue;
    mNext[run] = int(at + 1);
    mMatch[i] = mSorted[at].second;
    mUsed[size_t(mSorted[at].second)] = 1;
  }
  // The matched calls that keep their order: the longest run of increasing indexes into `before`.
  mTails.clear();
  mPrevious.assign(now.size(), -1);
  for (size_t i = 0; i < now.size(); ++i) {
    if (mMatch[i] < 0) continue;
    const auto pos = std::lower_bound(mTails.begin(), mTails.end(), mMatch[i],
                                      [&](int tail, int value) { return mMatch[size_t(tail)] < value; });
    if (pos != mTails.begin()) mPrevious[i] = *(pos - 1);
    if (pos == mTails.end())
      mTails.push_back(int(i));
    else
      *pos = int(i);
  }
  mKept.assign(now.size(), 0);
  for (int i = mTails.empty() ? -1 : mTails.back(); i >= 0; i = mPrevious[size_t(i)]) mKept[size_t(i)] = 1;
  for (size_t i = 0; i < now.size(); ++i)
    if (!mKept[i]) Mark(changed, now[i]);  // a call matched out of order is marked with its twin's box: the same
  for (size_t i = 0; i < before.size(); ++i)
    if (!mUsed[i]) Mark(changed, before[i]);
}

}  // namespace iplug::igraphics
