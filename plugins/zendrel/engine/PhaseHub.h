#pragma once
// The one object through which the instances of one process cooperate: 64 track slots with capture rings, names,
// published statuses, result and edit mailboxes, and the words of the learning session. Plain memory with one
// mutex and atomic words; the users follow the protocols documented on the fields.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/CorrectionSettings.h"

namespace zendrel {

inline constexpr int kMaxSlots = 64;
inline constexpr int kRingLength = 1 << 18;  // 262144 samples
inline constexpr int64_t kRingMask = kRingLength - 1;

inline bool ValidSlot(int slot) { return slot >= 0 && slot < kMaxSlots; }

// The public result of one track.
struct TrackStatus {
  int32_t state = 0;  // 0 no result, 1 linked into a group, 2 no partner found
  int32_t group = -1;
  int32_t groupSize = 0;
  bool isReference = false;
  float relativeDelay = 0.0f;  // samples, against the group's master
  float delaySamples = 0.0f;   // delay the learned correction applies
  bool invertPolarity = false;
  int32_t quality = 0;
  int32_t bandCount = 0;
  bool spectralEnabled = false;
  int32_t solutionId = 0;

  bool operator==(const TrackStatus&) const = default;
};

struct ResultMailbox {
  bool pending = false;
  kelvara::CorrectionSettings settings;
  TrackStatus status;
};

struct EditMailbox {
  bool pending = false;
  bool flipPolarity = false;
  TrackStatus status;
};

struct LiveLink {
  std::string key;  // slot number in decimal
  int32_t quality = 0;
  float seconds = 0.0f;
  int32_t state = 1;  // 1 not linked yet, 2 linked
};

struct TrackSlot {
  std::atomic<bool> active{false};
  std::atomic<bool> playing{false};
  // Allocated at the slot's first registration (under the lock) and kept for the life of the hub; the owner's
  // audio thread is its only writer.
  std::unique_ptr<float[]> ring;
  std::atomic<float*> ringData{nullptr};  // ring.get(), readable without the lock
  std::atomic<int64_t> ringStart{-1};
  std::atomic<int64_t> ringEnd{-1};
  std::atomic<bool> spectralState{true};
  std::atomic<int32_t> spectralCommand{-1};
  std::atomic<bool> alignState{true};
  std::atomic<int32_t> alignCommand{-1};
};

class PhaseHub {
public:
  PhaseHub() = default;
  PhaseHub(const PhaseHub&) = delete;
  PhaseHub& operator=(const PhaseHub&) = delete;

  // The first free slot, reset for a new instance, or -1 when all 64 are taken.
  int Register();
  // Clears the slot's active flag under the lock (the instance left).
  void Leave(int slot);

  TrackStatus ReadStatus(int slot);
  void PublishStatus(int slot, const TrackStatus& status);
  void SetTrackName(int slot, const std::string& name);
  std::string TrackName(int slot);
  std::vector<int32_t> ActiveSlots() const;
  std::string FocusGroup();
  void SetFocusGroup(const std::string& key);
  std::vector<LiveLink> LiveLinks();
  void SetLiveLinks(std::vector<LiveLink> links);

  bool IsActive(int slot) const { return ValidSlot(slot) && slots[size_t(slot)].active.load(); }
  // The slot named by sessionOwnerSlot is a live instance.
  bool SessionOwnerActive() const { return IsActive(sessionOwnerSlot.load()); }

  std::atomic<int32_t> activeSessions{0};
  std::atomic<int32_t> sessionOwnerSlot{-1};
  std::atomic<int32_t> stopRequest{0};
  std::atomic<float> secondsAnalysed{0.0f};
  std::atomic<int32_t> participantCount{0};
  std::atomic<int32_t> referenceRequest{-1};
  std::atomic<int32_t> solutionOwnerSlot{-1};
  std::atomic<bool> delaysInSamples{false};

  // Guards everything below but the slots' atomic words. Never taken on an audio thread, never together with
  // another lock.
  std::mutex lock;
  std::array<TrackSlot, kMaxSlots> slots;
  std::array<std::string, kMaxSlots> names;
  std::array<TrackStatus, kMaxSlots> statuses;
  std::array<ResultMailbox, kMaxSlots> results;
  std::array<EditMailbox, kMaxSlots> edits;
  std::string focusGroup;
  std::vector<LiveLink> liveLinks;
};

}  // namespace zendrel
