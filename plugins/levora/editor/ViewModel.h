#pragma once
// The one record every gain-staging editor draws from. Only the refresh writes it (from the registry and the own
// engine); panels and controls read it. Texts are UTF-8.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine.h"
#include "Eq.h"
#include "Registry.h"
#include "Tables.h"

namespace levora {

using MeterHold = PeakHold;

struct SessionRow {
  std::string name, role, level, badge;
  bool isOwn = false;
  bool isLearning = false;
  bool isViewed = false;
  int32_t colour = 0;
  bool operator==(const SessionRow&) const = default;
};

struct StripRecord {
  int32_t slot = -1;
  std::string name, sourceName;
  float levelPlane = 0.0f;
  float totalGain = 0.0f;
  float pinkTrim = 0.0f;
  float pinkMixPercent = 100.0f;
  bool inPinkMatch = false;
  bool mute = false, silenced = false, hostBypass = false, solo = false, mutedBySolo = false;
  float colourTint = 0.5f;
  int32_t colour = 0;
  std::string badge;
  int32_t badgeKind = 0;  // 0 plain, 1 learning, 2 locked, 3 warning, 4 dimmed
  MeterHold meter;  // its level, hold and whether it shows
  bool operator==(const StripRecord&) const = default;
};

struct SlotTextLists {
  int32_t slot = -1;
  std::string name;
  std::array<float, kNumBands> deviations{};
  std::array<bool, kNumBands> overlapBands{};
  bool operator==(const SlotTextLists&) const = default;
};

struct OverlapPartner {
  std::string name, bandsText, rangeText;
  bool operator==(const OverlapPartner&) const = default;
};

struct OverlapInfo {
  std::string name, tag, text;
  std::vector<OverlapPartner> partners;
  bool operator==(const OverlapInfo&) const = default;
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct SpectrumEntry {
  int32_t slot = -1;
  Rgba rgba;
  std::array<float, kNumBands> bands{};
  bool active = false;
  bool operator==(const SpectrumEntry&) const = default;
};

struct SpectrumHold {
  int32_t lastCounter = 0;
  int32_t unchangedCount = 1000;
  std::array<float, kNumBands> bands{};  // 0 = nothing held yet
  // The counters only time the hold; what is drawn is the held levels.
  bool operator==(const SpectrumHold& o) const { return bands == o.bands; }
};

struct KeyedBand {
  int32_t slot = -1;
  int32_t band = 0;
  eq::State state;
  std::string name;
  Rgba rgba;
  float liveA = 0.0f, liveC = 0.0f, liveD = 0.0f;
  std::array<float, eq::kBandCount> allLiveA{};
  bool operator==(const KeyedBand&) const = default;
};

namespace ui {
struct UnmaskItem {
  int32_t slot = -1;
  std::string name;
  int32_t colour = 0;
  bool isSelf = false;
  int32_t keyedIndex = 0;
  float lowHz = 0.0f, highHz = 0.0f;
  int32_t sharedBands = 0;
  bool keyed = false;
  bool operator==(const UnmaskItem&) const = default;
};

// The host colour when set, else the palette colour of the slot.
Rgba TrackColour(int32_t colour, int32_t slot);
}  // namespace ui

// What the pink comparison of one refresh hands to the overlap and UNMASK steps.
struct PinkComparison {
  std::vector<int32_t> pinkSlots;
  std::vector<int32_t> measuredSlots;
  std::vector<std::array<float, kNumBands>> deviations;  // one per measured slot
  std::vector<int32_t> groups;                           // similar-name group per measured slot
  std::vector<float> shares;                             // overlap share per measured slot
};

struct ViewModel {
  // ---- track view ----
  std::string instanceName = "Instance 1";
  int32_t trackColour = 0;
  bool viewingOther = false;
  std::string measuredText = "--";
  std::string appliedGainText = "--";
  std::string gainText = "+0.0 dB";
  std::string statusText;
  float levelPlane = 0.0f;
  std::string pinkTrimText = "--";
  bool learning = false;
  float colourTint = 0.5f;
  int32_t trackPosition = 0, trackCount = 0;
  std::string masterName;
  int32_t viewedSlot = -1;
  int32_t source = 0;
  std::string sourceName;
  float effectiveTarget = -30.0f;
  float peakCeiling = -1.0f;
  float runningPeak = -120.0f;
  bool peakMode = true;
  int32_t commonTargetMode = 1;
  std::string groupNote;
  bool overCeiling = false;
  bool slotLearning = false;
  bool scopeAll = true;
  bool mute = false, solo = false, lockAppliedGain = false;
  bool bypassed = false;
  float pinkMix = 100.0f;
  bool pinkTrimShown = false;
  int32_t muteGroup = 0;
  bool muteGroupActive = false;
  MeterHold trackMeter;
  bool isMaster = false, otherMaster = false, ownMaster = false, showingMaster = false;
  std::string ownName;
  std::string masterConflictText;

  // ---- session list ----
  std::vector<SessionRow> sessionRows;
  std::vector<int32_t> sessionSlots;

  // ---- phase summary ----
  int32_t phaseState = 0;
  std::string phaseGroupName;
  int32_t phaseMemberCount = 0;
  bool phaseIsReference = false;
  std::string phaseReferenceName;
  int32_t phaseValueA = 0;
  float phaseValueB = 60.0f;
  float phaseDelayMs = 0.0f, phaseDelaySamples = 0.0f;
  bool phasePolarity = false;
  int32_t phaseConfidence = 0;
  std::string phaseWhy;
  bool phaseEnabled = false, phaseSpectral = false;
  float phaseLevelDb = 0.0f, phaseSpectralLevelDb = 0.0f;

  // ---- master block ----
  bool pinkTrimOn = false, listenPink = false, lufsMatch = true, lufsMatchOriginal = true;
  float pinkTrimAmount = 50.0f;
  bool allSilenced = false;
  bool anyLearnPending = false;
  std::string masterSlotName = "Master";
  int32_t masterColour = 0;
  float masterTint = 0.5f;
  bool masterShown = false;
  float masterLevelPlane = 0.0f, masterDca = 0.0f;
  bool lufsMatchShown = false;
  std::string lufsMatchText = "--";
  std::string originalMatchText = "--";
  MeterHold masterMeter;
  std::string pinkReferenceText = "--";
  std::string largestTrimText = "--";
  std::string measuredCountText = "0 / 0";
  std::string overlapText = "--";
  std::vector<StripRecord> strips;
  std::vector<SlotTextLists> overlapRows;
  std::vector<int32_t> similarGroups;
  std::map<int32_t, MeterHold> stripMeters;

  // ---- overlap verdicts ----
  std::map<int32_t, OverlapInfo> overlapInfo;

  // ---- UNMASK block (the viewed slot) ----
  eq::State eqState;
  std::array<float, eq::kBandCount> bandLiveA{}, bandLiveB{}, bandLiveC{}, bandLiveD{};
  int32_t bandLiveE = 0;
  std::array<std::string, eq::kBandCount> bandSourceNames;
  std::array<Rgba, eq::kBandCount> bandSourceColours;
  std::string unmaskName, unmaskSourceName;
  int32_t unmaskColour = 0;
  Rgba unmaskRgba;
  bool unmaskViewingOther = false;
  float unmaskTint = 0.5f;
  std::array<float, kNumBands> ownSpectrum{};
  bool ownSpectrumActive = false;
  std::vector<SpectrumEntry> spectra;
  std::vector<KeyedBand> keyedBands;
  int32_t unmaskSlot = -1;
  std::vector<ui::UnmaskItem> unmaskPartners;
  int32_t keyedPartnerCount = 0;
  std::string unmaskText;
  std::map<int32_t, SpectrumHold> spectrumHolds;

  void BuildOverlapInfo(Registry& registry, const PinkComparison& pink);
  void BuildUnmaskView(Registry& registry, int32_t viewedSlot, const PinkComparison& pink);
  // Advances the slot's held spectrum; true when some held level is above -100 dB.
  bool UpdateSpectrumHold(Registry& registry, int32_t slot, std::array<float, kNumBands>& out);
  void FillBandSources(Registry& registry);
  // Ticked rows other than the viewed track's own count 1, 2, ... in list order.
  void NumberUnmaskRows();
  bool HasOverlapPartner(int row, int band) const;
  // Everything above is what the editor draws: equal models draw the same picture.
  bool operator==(const ViewModel&) const = default;
};

namespace EqTabs {
// Tabs 0..7 are the viewed slot's bands, 8 + k entry k of keyedBands.
const eq::State& StateFor(const ViewModel& block, int tab);
bool IsOn(const ViewModel& block, int tab);
// The band a point stands for: the own band 0..7 or the entry's band; nullptr when the point does not exist.
const eq::Band* BandFor(const ViewModel& block, int tab);
}  // namespace EqTabs

}  // namespace levora
