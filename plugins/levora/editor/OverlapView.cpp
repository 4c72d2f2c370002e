// The overlap verdicts of every track and the UNMASK block of the viewed track, both from one pink comparison.
#include <algorithm>
#include <cmath>

#include "Overlap.h"
#include "ValueText.h"
#include "ViewModel.h"
#include "shared/ui/CNumbers.h"

namespace levora {

namespace {

// Relaxed order ties no two loads together, so values read for one refresh may stem from different
// writes.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr const char* kMasterNotCounted = "Der Master zählt nicht mit.";
constexpr const char* kBusNotInPink = "Busse sind nicht im Pink-Abgleich.";
constexpr const char* kNotMeasured = "Noch nicht gemessen: erst LEARN.";
constexpr const char* kNoOverlap = "Keine Überlappung mit anderen Spuren.";

bool Used(const Registry& reg, int slot) { return ValidSlot(slot) && reg.slots[slot].inUse.load(kRelaxed) != 0; }
bool IsMasterSlot(const Registry& reg, int slot) { return ValidSlot(slot) && reg.slots[slot].isMaster.load(kRelaxed) != 0; }

int IndexOf(const std::vector<int32_t>& list, int32_t value)
{
  const auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : int(it - list.begin());
}

// Keeps the order of the input, so index i here and measuredSlots[i] mean the same track. The
// index handed to FindOverlaps relies on this.
std::vector<BandSpectrum> Spectra(const PinkComparison& pink)
{
  return {pink.deviations.begin(), pink.deviations.end()};
}

// Third-octave steps with band 15 at 1000 Hz: band 0 gives 31.25 Hz and band 27 gives 16000 Hz.
double BandCentre(int band) { return 1000.0 * std::pow(2.0, (band - 15) / 3.0); }

bool HasSpectrum(const std::vector<SpectrumEntry>& spectra, int slot)
{
  return std::any_of(spectra.begin(), spectra.end(), [slot](const SpectrumEntry& e) { return e.slot == slot; });
}

// 0 stands for no colour, also for an invalid slot; TrackColour then falls back to its palette.
int32_t Colour(const Registry& reg, int slot)
{
  return ValidSlot(slot) ? int32_t(reg.slots[slot].trackColour.load(kRelaxed)) : 0;
}

}  // namespace

namespace ui {
Rgba TrackColour(int32_t colour, int32_t slot)
{
  static const Rgba kPalette[6] = {{70, 160, 230, 255}, {230, 160, 40, 255}, {90, 190, 90, 255},
                                   {150, 100, 210, 255}, {214, 96, 80, 255},  {64, 200, 180, 255}};
  // Reads the value as 0xRRGGBB and ignores the top byte: 0x00FF8000 becomes 255, 128, 0, and
  // alpha is 255 whatever that byte holds.
  if (colour != 0)
    return {uint8_t((uint32_t(colour) >> 16) & 0xFF), uint8_t((uint32_t(colour) >> 8) & 0xFF),
            uint8_t(uint32_t(colour) & 0xFF), 255};
  // A negative slot would give a negative remainder and index outside the table, so it takes entry
  // 0; slot 7 takes entry 1.
  return kPalette[std::max(slot, 0) % 6];
}
}  // namespace ui

// Rebuilds the verdict of each used slot from scratch. The cases are tested in order: master, then
// missing from pinkSlots, then not yet measured. Only the last branch may use `measured` as an
// index into shares and spectra.
void ViewModel::BuildOverlapInfo(Registry& registry, const PinkComparison& pink)
{
  overlapInfo.clear();
  const std::vector<BandSpectrum> spectra = Spectra(pink);
  for (int32_t slot : registry.UsedSlots()) {
    OverlapInfo info;
    info.name = registry.InstanceName(slot);
    const int measured = IndexOf(pink.measuredSlots, slot);
    if (IsMasterSlot(registry, slot)) {
      info.tag = "MASTER";
      info.text = kMasterNotCounted;
    } else if (IndexOf(pink.pinkSlots, slot) < 0) {
      info.tag = "BUS";
      info.text = kBusNotInPink;
    } else if (measured < 0) {
      info.tag = "--";
      info.text = kNotMeasured;
    } else {
      // The share is a fraction: 0.237 prints as "24 % OVL". The percent sign is appended outside
      // the format string, where it needs no escaping.
      info.tag = kelvara::ui::FormatC("%ld", std::lround(100.0 * pink.shares[size_t(measured)])) + " % OVL";
      // Set before the loop and left in place when partners follow, so it is the partner list that
      // tells whether there is an overlap.
      info.text = kNoOverlap;
      for (const Overlap& o : BandSpectra::FindOverlaps(spectra, size_t(measured), &pink.groups)) {
        if (info.partners.size() >= 6) break;
        OverlapPartner p;
        // `other` is a position in the measured list, not a slot, and has to go through
        // measuredSlots first.
        p.name = registry.InstanceName(pink.measuredSlots[size_t(o.other)]);
        p.bandsText = kelvara::ui::FormatC("%d", o.sharedBands) + (o.sharedBands == 1 ? " Band" : " Bänder");
        p.rangeText = o.firstBand == o.lastBand
                          ? std::string(ui::BandLabel(o.firstBand))
                          : std::string(ui::BandLabel(o.firstBand)) + " - " + ui::BandLabel(o.lastBand);
        info.partners.push_back(std::move(p));
      }
    }
    overlapInfo[slot] = std::move(info);
  }
}

// Peak hold with a steady fall, fed from the slot's live bands. Each call ages the hold by one
// step, so the fall speed depends on how often a slot is updated. An invalid slot or stale data
// feeds -120, which lets the held levels sink instead of vanishing.
bool ViewModel::UpdateSpectrumHold(Registry& registry, int32_t slot, std::array<float, kNumBands>& out)
{
  SpectrumHold& hold = spectrumHolds[slot];
  bool live = false;
  float input[kNumBands];
  if (ValidSlot(slot)) {
    const InstanceSlot& s = registry.slots[slot];
    const int32_t counter = s.liveBandsVersion.load(kRelaxed);
    if (counter == hold.lastCounter) {
      // The cap keeps the count from growing without end on a slot that never publishes again.
      hold.unchangedCount = std::min(hold.unchangedCount + 1, 1000);
    } else {
      hold.lastCounter = counter;
      hold.unchangedCount = 0;
    }
    // Data stays live through nine calls without a new version and goes stale on the tenth.
    // Version 0 counts as nothing published.
    live = counter != 0 && hold.unchangedCount < 10;
    for (int b = 0; b < kNumBands; ++b) input[b] = live ? s.liveBandsDb[b].load(kRelaxed) : -120.0f;
  } else {
    std::fill(std::begin(input), std::end(input), -120.0f);
  }
  bool any = false;
  for (int b = 0; b < kNumBands; ++b) {
    float& held = hold.bands[size_t(b)];
    // A fresh hold is filled with 0, which marks an empty band; without this step it would start
    // at full level and fall from there.
    const float current = held == 0.0f ? -120.0f : held;
    // Rises at once, falls by 1.2 a call, and never below the input: held -40 with input -60 gives
    // -41.2, then -42.4, while input -30 gives -30 straight away.
    held = input[b] > current ? input[b] : std::max(current - 1.2f, input[b]);
    out[size_t(b)] = held;
    any = any || held > -100.0f;
  }
  return any;
}

// Reads eqState, so that must be loaded first. A band that is unused or whose source slot is free
// gets an empty name and a palette colour, which also replaces what an earlier refresh left there.
void ViewModel::FillBandSources(Registry& registry)
{
  for (int b = 0; b < eq::kBandCount; ++b) {
    const eq::Band& band = eqState.bands[b];
    if (band.used && Used(registry, band.sourceSlot)) {
      bandSourceNames[size_t(b)] = registry.InstanceName(band.sourceSlot);
      bandSourceColours[size_t(b)] = ui::TrackColour(Colour(registry, band.sourceSlot), band.sourceSlot);
    } else {
      bandSourceNames[size_t(b)].clear();
      bandSourceColours[size_t(b)] = ui::TrackColour(0, band.sourceSlot);
    }
  }
}

// Fills the UNMASK block for one track. The order matters: eqState feeds the band sources and the
// first spectra, keyedBands is complete before its slots are added, and the partner list is
// complete before it is numbered and drawn upon for the last spectra.
void ViewModel::BuildUnmaskView(Registry& registry, int32_t viewed, const PinkComparison& pink)
{
  eqState = registry.ReadEqState(viewed);
  if (ValidSlot(viewed)) {
    const InstanceSlot& s = registry.slots[viewed];
    for (int b = 0; b < eq::kBandCount; ++b) {
      bandLiveA[size_t(b)] = s.eqCurrentChangeDb[b].load(kRelaxed);
      bandLiveB[size_t(b)] = s.eqAverageChangeDb[b].load(kRelaxed);
      bandLiveC[size_t(b)] = s.eqThresholdDb[b].load(kRelaxed);
      bandLiveD[size_t(b)] = s.eqReleaseMs[b].load(kRelaxed);
    }
    bandLiveE = s.eqLatency.load(kRelaxed);
  }
  unmaskName = registry.InstanceName(viewed);
  unmaskSourceName = SourceName(source);
  unmaskColour = Colour(registry, viewed);
  unmaskRgba = ui::TrackColour(unmaskColour, viewed);
  unmaskViewingOther = viewingOther;
  unmaskTint = colourTint;
  ownSpectrumActive = UpdateSpectrumHold(registry, viewed, ownSpectrum);

  spectra.clear();
  // Skips a slot that is already listed, so one slot reached by several ways gets one entry and
  // its hold advances once through this list. The first way that reaches it decides its position.
  auto addSpectrum = [&](int slot) {
    if (!ValidSlot(slot) || HasSpectrum(spectra, slot)) return;
    SpectrumEntry e;
    e.slot = slot;
    e.rgba = ui::TrackColour(Colour(registry, slot), slot);
    e.active = UpdateSpectrumHold(registry, slot, e.bands);
    spectra.push_back(e);
  };
  for (const eq::Band& band : eqState.bands)
    if (band.used && band.dynamic) addSpectrum(band.sourceSlot);
  FillBandSources(registry);

  unmaskSlot = viewed;
  // Collects the bands of other tracks that name the viewed track as their source, one entry per
  // band, so a track with two such bands appears twice. The limit of 16 is tested in both loops,
  // because one track can reach it halfway through its bands.
  keyedBands.clear();
  for (int32_t other : registry.UsedSlots()) {
    if (other == viewed || keyedBands.size() >= 16) continue;
    const eq::State state = registry.ReadEqState(other);
    const InstanceSlot& s = registry.slots[other];
    for (int b = 0; b < eq::kBandCount && keyedBands.size() < 16; ++b) {
      if (!state.bands[b].used || state.bands[b].sourceSlot != viewed) continue;
      KeyedBand k;
      k.slot = other;
      k.band = b;
      // The entry owns a copy of the whole state, which is what lets StateFor and BandFor hand out
      // references into it later.
      k.state = state;
      k.name = registry.InstanceName(other);
      k.rgba = ui::TrackColour(Colour(registry, other), other);
      k.liveA = s.eqCurrentChangeDb[b].load(kRelaxed);
      k.liveC = s.eqThresholdDb[b].load(kRelaxed);
      k.liveD = s.eqReleaseMs[b].load(kRelaxed);
      for (int i = 0; i < eq::kBandCount; ++i) k.allLiveA[size_t(i)] = s.eqCurrentChangeDb[i].load(kRelaxed);
      keyedBands.push_back(std::move(k));
    }
  }
  for (const KeyedBand& k : keyedBands) addSpectrum(k.slot);

  unmaskPartners.clear();
  unmaskText.clear();
  const int measured = IndexOf(pink.measuredSlots, viewed);
  std::vector<Overlap> overlaps;
  // Without a measurement the index is -1, which size_t would turn into a huge position, so the
  // search is left out and the list stays empty.
  if (measured >= 0) overlaps = BandSpectra::FindOverlaps(Spectra(pink), size_t(measured), &pink.groups);
  // Same order of cases as in BuildOverlapInfo, so both views give the same reason for a track.
  if (IsMasterSlot(registry, viewed)) {
    unmaskText = "Der Master hat kein UNMASK.";
  } else if (IndexOf(pink.pinkSlots, viewed) < 0) {
    unmaskText = kBusNotInPink;
  } else if (measured < 0) {
    unmaskText = kNotMeasured;
  } else if (overlaps.empty()) {
    unmaskText = kNoOverlap;
  } else {
    ui::UnmaskItem self;
    self.slot = viewed;
    self.name = unmaskName;
    self.colour = unmaskColour;
    self.isSelf = true;
    self.keyed = true;
    unmaskPartners.push_back(self);
    for (const Overlap& o : overlaps) {
      // Seven rows are the viewed track plus six partners, the same limit of partners as in
      // BuildOverlapInfo.
      if (unmaskPartners.size() >= 7) break;
      ui::UnmaskItem item;
      item.slot = pink.measuredSlots[size_t(o.other)];
      item.name = registry.InstanceName(item.slot);
      item.colour = Colour(registry, item.slot);
      // 1.1225 is about 2^(1/6), half a third-octave, so the range reaches the band edges: band 15
      // alone gives about 891 to 1122.5 Hz.
      item.lowHz = float(BandCentre(o.firstBand) / 1.1225);
      item.highHz = float(BandCentre(o.lastBand) * 1.1225);
      item.sharedBands = o.sharedBands;
      const eq::State state = registry.ReadEqState(item.slot);
      // Stricter than keyedBands above, which asks only for a used band: a tick needs a band that
      // is active, marked unmask and keyed from the viewed track.
      for (const eq::Band& band : state.bands)
        if (band.active && band.unmask && band.sourceSlot == viewed) item.keyed = true;
      unmaskPartners.push_back(std::move(item));
    }
  }
  // Runs for an empty list too, which sets the partner count back to 0.
  NumberUnmaskRows();
  // The viewed track is left out because its spectrum is already in ownSpectrum.
  for (const ui::UnmaskItem& item : unmaskPartners)
    if (!item.isSelf) addSpectrum(item.slot);
}

void ViewModel::NumberUnmaskRows()
{
  keyedPartnerCount = 0;
  // Rows self, ticked, unticked, ticked get 0, 1, 0, 2, and the count ends at 2. The own row is
  // keyed as well, hence the isSelf test.
  for (ui::UnmaskItem& item : unmaskPartners) item.keyedIndex = !item.isSelf && item.keyed ? ++keyedPartnerCount : 0;
}

// Looks for another row with a positive deviation less than 6 away from this row's in the same
// band: 4 against 9 counts, 4 against 10 does not. A row or band out of range, or a band not
// flagged as overlapping, gives false.
bool ViewModel::HasOverlapPartner(int row, int band) const
{
  if (row < 0 || size_t(row) >= overlapRows.size() || band < 0 || band >= kNumBands) return false;
  const SlotTextLists& r = overlapRows[size_t(row)];
  if (!r.overlapBands[size_t(band)]) return false;
  const float a = r.deviations[size_t(band)];
  const bool grouped = size_t(row) < similarGroups.size() && similarGroups[size_t(row)] >= 1;
  float best = 6.0f;
  bool found = false;
  for (size_t i = 0; i < overlapRows.size(); ++i) {
    if (i == size_t(row)) continue;
    // Rows of the same group do not count as partners. Groups below 1 mean ungrouped, and the size
    // test covers a group list shorter than the rows.
    if (grouped && i < similarGroups.size() && similarGroups[i] == similarGroups[size_t(row)]) continue;
    const float d = overlapRows[i].deviations[size_t(band)];
    // Written as a negation so that NaN is skipped too.
    if (!(d > 0.0f)) continue;
    if (std::fabs(d - a) < best) {
      best = std::fabs(d - a);
      found = true;
    }
  }
  return found;
}

namespace EqTabs {
// Own tabs give a negative k and fall through to the own state, as does a tab past the last entry.
// The reference points into the model and holds only until the lists are rebuilt.
const eq::State& StateFor(const ViewModel& block, int tab)
{
  const int k = tab - eq::kBandCount;
  if (k >= 0 && size_t(k) < block.keyedBands.size()) return block.keyedBands[size_t(k)].state;
  return block.eqState;
}

// Being in the list is enough for a keyed tab, since only used bands are entered there.
bool IsOn(const ViewModel& block, int tab)
{
  if (tab < 0) return false;
  if (tab < eq::kBandCount) return block.eqState.bands[tab].used;
  return size_t(tab - eq::kBandCount) < block.keyedBands.size();
}

// An own band is returned even while unused; IsOn tells whether it is in use. With 8 own bands,
// tab 10 is entry 2, and its band is looked up in that entry's copied state.
const eq::Band* BandFor(const ViewModel& block, int tab)
{
  if (tab < 0) return nullptr;
  if (tab < eq::kBandCount) return &block.eqState.bands[tab];
  const size_t k = size_t(tab - eq::kBandCount);
  if (k >= block.keyedBands.size()) return nullptr;
  const KeyedBand& entry = block.keyedBands[k];
  if (entry.band < 0 || entry.band >= eq::kBandCount) return nullptr;
  return &entry.state.bands[entry.band];
}
}  // namespace EqTabs

}  // namespace levora
