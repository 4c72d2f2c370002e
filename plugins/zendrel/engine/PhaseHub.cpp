/*
 * Hands out slots and passes names, statuses, the focus group and live links between instances by
 * copying them under one mutex. Whether a slot is in use is an atomic flag, so it can be checked
 * without the lock. Calls with an invalid slot do nothing or return an empty value.
 */
#include "PhaseHub.h"

#include <algorithm>

namespace zendrel {

int PhaseHub::Register()
{
  std::lock_guard<std::mutex> guard(lock);
  for (int i = 0; i < kMaxSlots; ++i) {
    TrackSlot& s = slots[size_t(i)];
    if (s.active.load()) continue;
    if (!s.ring) {
      s.ring = std::make_unique<float[]>(size_t(kRingLength));  // zeroed
      s.ringData.store(s.ring.get());
    }
    // A reused ring keeps its old samples; the -1 marks make readers skip them until new positions
    // are stored.
    s.ringStart.exchange(-1);
    s.ringEnd.exchange(-1);
    s.playing.exchange(false);
    s.spectralState.exchange(true);
    s.spectralCommand.exchange(-1);
    s.alignState.exchange(true);
    s.alignCommand.exchange(-1);
    edits[size_t(i)] = EditMailbox{};
    names[size_t(i)] = "Track " + std::to_string(i + 1);
    statuses[size_t(i)] = TrackStatus{};
    results[size_t(i)] = ResultMailbox{};
    // Set last, so that code checking the flag without the lock does not meet a half-reset slot.
    s.active.exchange(true);
    return i;
  }
  return -1;
}

void PhaseHub::Leave(int slot)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> guard(lock);
  slots[size_t(slot)].active.exchange(false);
}

TrackStatus PhaseHub::ReadStatus(int slot)
{
  if (!ValidSlot(slot)) return {};
  std::lock_guard<std::mutex> guard(lock);
  return statuses[size_t(slot)];
}

void PhaseHub::PublishStatus(int slot, const TrackStatus& status)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> guard(lock);
  statuses[size_t(slot)] = status;
}

void PhaseHub::SetTrackName(int slot, const std::string& name)
{
  if (!ValidSlot(slot)) return;
  std::lock_guard<std::mutex> guard(lock);
  names[size_t(slot)] = name;
}

std::string PhaseHub::TrackName(int slot)
{
  if (!ValidSlot(slot)) return {};
  std::lock_guard<std::mutex> guard(lock);
  return names[size_t(slot)];
}

std::vector<int32_t> PhaseHub::ActiveSlots() const
{
  // Slot numbers come out ascending. No lock is held, so an instance may join or leave during the
  // scan.
  std::vector<int32_t> out;
  for (int i = 0; i < kMaxSlots; ++i)
    if (slots[size_t(i)].active.load()) out.push_back(i);
  return out;
}

std::string PhaseHub::FocusGroup()
{
  std::lock_guard<std::mutex> guard(lock);
  return focusGroup;
}

void PhaseHub::SetFocusGroup(const std::string& key)
{
  std::lock_guard<std::mutex> guard(lock);
  focusGroup = key;
}

std::vector<LiveLink> PhaseHub::LiveLinks()
{
  std::lock_guard<std::mutex> guard(lock);
  return liveLinks;
}

void PhaseHub::SetLiveLinks(std::vector<LiveLink> links)
{
  // Declared outside the locked block, so the previous links are freed after the mutex is
  // released.
  std::vector<LiveLink> old;
  {
    std::lock_guard<std::mutex> guard(lock);
    old.swap(liveLinks);
    liveLinks = std::move(links);
  }
}

}  // namespace zendrel
