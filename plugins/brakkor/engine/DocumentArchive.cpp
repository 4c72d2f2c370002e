/*
 * Saves and restores a document's tracks, drum groups, hits, overrides, phase settings and bypass
 * flags as one sequential stream. The writer and reader each keep a position and a success flag
 * that stays false after the first failure, so callers can run on and check it at the end of a
 * record. Nothing in the stream names a field: the restore must read in exactly the order of the
 * store, and the version decides which later additions to expect. Restoring sets up groups first,
 * then their settings and hits, and rebuilds the envelopes last.
 */
#include "DocumentArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocumentModel.h"

namespace brakkor {

// Stores the lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 and six zero
// bytes.
void ArchiveWriter::Word(uint64_t value)
{
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(value >> (8 * i));
  // After a failure nothing more is sent to the host, though the position still advances.
  if (mOk) mOk = mHost.WriteBytes(mPosition, 8, bytes);
  mPosition += 8;
}

// Keeps the exact bit pattern in the low half of a word, so a float costs 8 bytes: 1.0 is stored
// as 0x3F800000.
void ArchiveWriter::Float(float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  Word(bits);
}

// A length word and then the bare bytes, with no terminator or padding: "abc" takes 11 bytes.
void ArchiveWriter::String(const std::string& text)
{
  Word(text.size());
  if (mOk && !text.empty()) mOk = mHost.WriteBytes(mPosition, int64_t(text.size()), reinterpret_cast<const uint8_t*>(text.data()));
  mPosition += int64_t(text.size());
}

// A negative size from the host counts as 0, so the first read fails.
ArchiveReader::ArchiveReader(kvara::HostArchiveReader& host) : mHost(host), mSize(std::max<int64_t>(0, host.GetArchiveSize())) {}

// Returns 0 once any read has failed, so loops that use the result as a count stop by themselves.
uint64_t ArchiveReader::Word()
{
  uint8_t bytes[8] = {};
  if (mOk && mPosition + 8 <= mSize)
    mOk = mHost.ReadBytes(mPosition, 8, bytes);
  else
    mOk = false;
  mPosition += 8;
  if (!mOk) return 0;
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t(bytes[i]) << (8 * i);
  return value;
}

float ArchiveReader::Float()
{
  const uint32_t bits = uint32_t(Word());
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

std::string ArchiveReader::String()
{
  const uint64_t length = Word();
  // Checked before any memory is reserved, so a damaged length cannot ask for a huge string.
  if (length > kArchiveMaxString) {
    mOk = false;
    return {};
  }
  if (!mOk) return {};
  if (int64_t(length) > mSize - mPosition) {
    mOk = false;
    // Moving past the end makes the remaining size negative, which Bounded turns into 0.
    mPosition += int64_t(length);
    return {};
  }
  std::string text(size_t(length), '\0');
  if (length > 0) mOk = mHost.ReadBytes(mPosition, int64_t(length), reinterpret_cast<uint8_t*>(text.data()));
  mPosition += int64_t(length);
  return mOk ? text : std::string();
}

// ---- Store and restore ---------------------------------------------------------------------------------------------

namespace {

void WritePhase(ArchiveWriter& w, const TrackPhaseSettings& p)
{
  w.Int(p.status);
  w.Int(p.group);
  w.Float(p.advanceSamples);
  w.Bool(p.invertPolarity);
  w.Int(p.light);
  w.Float(p.coherence);
  w.Bool(p.spectral);
  w.Bool(p.enabled);
  w.Float(p.spectralGainDb);
  // Only the bands in use are written, after their count; a count of 7 is written as 4, the limit
  // the restore also applies.
  const int32_t bands = std::clamp(p.bandCount, 0, 4);
  w.Int(bands);
  for (int32_t b = 0; b < bands; ++b) {
    w.Float(p.bands[b].frequency);
    w.Float(p.bands[b].q);
  }
}

// Positions beyond this would overflow once a track's timeline offset or a fade is added; such entries are dropped.
constexpr int64_t kMaxPosition = int64_t(1) << 60;
bool UsablePosition(int64_t p) { return p > -kMaxPosition && p < kMaxPosition; }

// Clamps in 64 bits before narrowing: 4294967297 limited to 0..8 gives 8, whereas narrowing first
// would give 1.
int32_t ClampInt(int64_t v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(v, lo, hi)); }
// Non-finite restored values take the default.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// Milliseconds kept where their conversion to samples stays meaningful (an hour at most, never negative).
float Ms(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 3600000.0f) : fallback; }

}  // namespace

bool BrakkorDocumentController::doStoreObjectsToArchive(kvara::HostArchiveWriter* writer,
                                                        const kvara::StoreObjectsFilter& filter)
{
  // Comes before any group is read, so results it brings in are part of what is stored.
  CollectFinishedAnalyses();
  ArchiveWriter w(*writer);
  std::vector<BrakkorAudioSource*> tracks;
  for (kvara::AudioSource* s : filter.audioSources)
    if (s) tracks.push_back(static_cast<BrakkorAudioSource*>(s));

  w.Word(kArchiveMagic);
  w.Word(kArchiveVersion);
  w.Word(tracks.size());
  std::vector<DrumGroup*> stored;
  for (BrakkorAudioSource* t : tracks) {
    DrumGroup* g = t->group.load();
    w.String(t->GetPersistentId());
    w.Int(g ? g->id : 0);
    // Tracks sharing a group store it once, in the order of first appearance.
    if (g && std::find(stored.begin(), stored.end(), g) == stored.end()) stored.push_back(g);
  }
  w.Word(stored.size());
  for (DrumGroup* g : stored) {
    w.Int(g->id);
    // Id 0 does not tell one group from another, so such a group is identified by its owner
    // track's persistent id.
    w.String(g->id == 0 && g->owner ? g->owner->GetPersistentId() : std::string());
    const GroupDetectionSettings& d = g->detection;
    const GroupLevelSettings& l = g->level;
    w.Int(d.focus);
    w.Float(d.sensitivity);
    w.Float(d.floor);
    w.Float(d.retrigger);
    w.Float(d.peakWindow);
    w.Float(d.bleedThreshold);
    w.Float(l.target);
    w.Float(l.levelling);
    w.Float(l.maxBoost);
    w.Float(l.maxCut);
    w.Float(l.thresholdRange);
    w.Float(l.ceilingRange);
    w.Float(l.fade);
    w.Float(l.output);
    w.Bool(l.measure != 0);
    w.Float(l.hold);
    w.Float(l.recovery);
    w.Bool(l.bypass);
    const bool analysed = g->state == 2;
    w.Bool(analysed);
    std::vector<Hit> hits;
    if (analysed) {
      // The hits are copied under the lock and written after it is released, so host calls never
      // hold it.
      std::lock_guard lock(g->hitMutex);
      hits = g->hits;
    }
    w.Word(hits.size());
    for (const Hit& h : hits) {
      w.Int64(h.position);
      w.Float(h.peakDb);
      w.Float(h.rmsDb);
      w.Float(h.lowDb);
      w.Float(h.midDb);
      w.Float(h.highDb);
    }
    w.Word(g->overrides.size());
    for (const auto& [position, o] : g->overrides) {
      w.Int64(position);
      w.Float(o.manualLevel);
      w.Bool(o.active);
      w.Int(o.bleed);
      w.Float(o.levelling);
    }
  }
  w.Bool(phaseCorrectionEnabled);
  w.Word(tracks.size());
  for (BrakkorAudioSource* t : tracks) {
    w.String(t->GetPersistentId());
    WritePhase(w, t->phase);
  }
  w.Bool(bypassAll.load());
  w.Word(tracks.size());
  for (BrakkorAudioSource* t : tracks) {
    w.String(t->GetPersistentId());
    w.Bool(t->bypassed.load());
  }
  return w.Ok();
}

namespace {
// The count a reader may loop over: at most what the remaining bytes can hold at `itemBytes` each.
uint64_t Bounded(ArchiveReader& r, uint64_t count, int64_t itemBytes)
{
  return std::min<uint64_t>(count, uint64_t(std::max<int64_t>(0, r.Remaining() / itemBytes)));
}
}  // namespace

bool BrakkorDocumentController::doRestoreObjectsFromArchive(kvara::HostArchiveReader* reader,
                                                            const kvara::RestoreObjectsFilter& filter)
{
  ArchiveReader r(*reader);
  if (r.Word() != kArchiveMagic) return false;
  const uint64_t version = r.Word();
  if (!r.Ok() || version < kArchiveOldestVersion || version > kArchiveVersion) return false;
  const auto find = [&](const std::string& id) { return static_cast<BrakkorAudioSource*>(filter.Find(id)); };

  const uint64_t trackCount = r.Word();
  for (uint64_t i = 0; i < trackCount && r.Ok(); ++i) {
    const std::string id = r.String();
    const int32_t groupId = ClampInt(r.Int(), 0, 8);
    BrakkorAudioSource* t = r.Ok() ? find(id) : nullptr;
    // The record has been read in full by now, so skipping an unknown track leaves the reader at
    // the next one.
    if (!t) continue;
    AssignTrackToGroup(t, groupId);
    t->groupingSettled = true;
    // Before version 7, group 0 does not count as a settled choice, so the track is marked for
    // separate handling.
    if (version < 7 && groupId == 0) {
      t->legacyUngrouped = true;
      t->groupingSettled = false;
    }
  }

  const uint64_t groupCount = r.Word();
  for (uint64_t gi = 0; gi < groupCount && r.Ok(); ++gi) {
    const int32_t id = ClampInt(r.Int(), 0, 8);
    const std::string ownerId = r.String();
    GroupDetectionSettings d;
    GroupLevelSettings l;
    d.focus = ClampInt(r.Int(), 0, 4);
    d.sensitivity = Finite(r.Float(), d.sensitivity);
    d.floor = Finite(r.Float(), d.floor);
    d.retrigger = Ms(r.Float(), d.retrigger);
    d.peakWindow = Ms(r.Float(), d.peakWindow);
    d.bleedThreshold = Finite(r.Float(), d.bleedThreshold);
    l.target = Finite(r.Float(), l.target);
    l.levelling = Finite(r.Float(), l.levelling);
    l.maxBoost = Finite(r.Float(), l.maxBoost);
    l.maxCut = Finite(r.Float(), l.maxCut);
    l.thresholdRange = Finite(r.Float(), l.thresholdRange);
    l.ceilingRange = Finite(r.Float(), l.ceilingRange);
    l.fade = Ms(r.Float(), l.fade);
    l.output = Finite(r.Float(), l.output);
    l.measure = r.Bool() ? 1 : 0;
    // Hold and recovery exist from version 5 on; in older archives a negative levelling is raised
    // to 0.
    if (version >= 5) {
      l.hold = Ms(r.Float(), l.hold);
      l.recovery = Ms(r.Float(), l.recovery);
    } else if (l.levelling < 0.0f) {
      l.levelling = 0.0f;
    }
    if (version >= 6) l.bypass = r.Bool();
    const bool analysed = r.Bool();

    const uint64_t hitCount = r.Word();
    if (hitCount > kArchiveMaxHits) return false;
    std::vector<Hit> hits;
    // A hit takes 48 bytes: its position and five floats at 8 bytes each.
    hits.reserve(size_t(Bounded(r, hitCount, 48)));
    for (uint64_t h = 0; h < hitCount && r.Ok(); ++h) {
      Hit hit;
      hit.position = r.Int64();
      hit.peakDb = Finite(r.Float(), -180.0f);
      hit.rmsDb = Finite(r.Float(), -180.0f);
      hit.lowDb = Finite(r.Float(), -180.0f);
      hit.midDb = Finite(r.Float(), -180.0f);
      hit.highDb = Finite(r.Float(), -180.0f);
      if (r.Ok() && UsablePosition(hit.position)) hits.push_back(hit);
    }
    std::map<int64_t, HitOverride> overrides;
    const uint64_t overrideCount = r.Word();
    for (uint64_t o = 0; o < overrideCount && r.Ok(); ++o) {
      const int64_t position = r.Int64();
      HitOverride v;
      v.manualLevel = Finite(r.Float(), 0.0f);
      v.active = r.Bool();
      v.bleed = ClampInt(r.Int(), -1, 1);
      if (version >= 4) {
        const float lv = r.Float();
        const float lowest = version >= 5 ? -1.0f : 0.0f;
        // Version 5 turns 1.4 into 1 and -1.5 into -2, a value outside the accepted range; version
        // 4 does the same to -0.2.
        v.levelling = lv >= lowest ? std::min(lv, 1.0f) : -2.0f;  // NaN fails the comparison
      }
      if (r.Ok() && UsablePosition(position)) overrides[position] = v;
    }
    // Leaves before anything is applied, so a group cut off halfway changes no settings.
    if (!r.Ok()) break;

    DrumGroup* target = nullptr;
    if (id != 0) {
      target = FindOrCreateGroup(id, nullptr);
    } else if (BrakkorAudioSource* owner = find(ownerId)) {
      target = owner->group.load();
    }
    if (!target) continue;
    StopGroupAnalysis(target);
    target->detection = d;
    target->level = l;
    target->overrides = std::move(overrides);
    if (analysed) {
      // Sorted whatever order the archive had. Bleed is not stored with the hits, so it is worked
      // out again from the restored threshold.
      std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.position < b.position; });
      ClassifyBleed(hits, d.bleedThreshold);
      std::lock_guard lock(target->hitMutex);
      target->hits = std::move(hits);
      target->state = 2;
    }
  }

  if (version >= 8 && r.Ok()) {
    // A measurement still running would overwrite the restored settings when it is collected.
    StopPhaseMeasurement();
    // Read ahead of the tracks because it decides below whether each one uses its corrected
    // samples.
    phaseCorrectionEnabled = r.Bool();
    const uint64_t count = r.Word();
    bool anyMeasured = false;
    for (uint64_t i = 0; i < count && r.Ok(); ++i) {
      const std::string id = r.String();
      TrackPhaseSettings p;
      p.status = ClampInt(r.Int(), 0, 3);
      p.group = ClampInt(r.Int(), INT32_MIN, INT32_MAX);
      const float advance = r.Float();
      p.advanceSamples = std::isfinite(advance) ? std::clamp(advance, 0.0f, 8192.0f) : 0.0f;
      p.invertPolarity = r.Bool();
      p.light = ClampInt(r.Int(), INT32_MIN, INT32_MAX);
      p.coherence = Finite(r.Float(), 0.0f);
      p.spectral = r.Bool();
      p.enabled = r.Bool();
      p.spectralGainDb = Finite(r.Float(), 0.0f);
      p.bandCount = ClampInt(r.Int(), 0, 4);
      for (int32_t b = 0; b < p.bandCount; ++b) {
        p.bands[b].frequency = Finite(r.Float(), 1000.0f);
        p.bands[b].q = Finite(r.Float(), 0.7f);
        p.bands[b].reserved = 0.0f;
      }
      if (!r.Ok()) break;
      BrakkorAudioSource* t = find(id);
      if (!t) continue;
      // The corrected samples and their overview are built before entering the render gate, so
      // only assignments and moves happen inside it.
      std::vector<float> corrected = MakeCorrectedSamples(*t, p);
      std::vector<float> overview = BuildPeakOverview(corrected, t->channels, t->length);
      InsideRenderGate([&] {
        t->phase = p;
        t->correctedSamples = std::move(corrected);
        t->correctedOverview = std::move(overview);
        t->useCorrected = phaseCorrectionEnabled && !t->correctedSamples.empty();
      });
      anyMeasured = anyMeasured || p.status != 0;
    }
    if (anyMeasured) phaseState = 2;
  }

  if (version >= 9 && r.Ok()) {
    bypassAll = r.Bool();
    const uint64_t count = r.Word();
    for (uint64_t i = 0; i < count && r.Ok(); ++i) {
      const std::string id = r.String();
      const bool bypassed = r.Bool();
      if (!r.Ok()) break;
      if (BrakkorAudioSource* t = find(id)) t->bypassed = bypassed;
    }
  }

  // A group restored from the archive may have none of its tracks in this document; it goes before
  // the envelopes are built.
  DropEmptyGroups();
  for (auto& g : groups) {
    if (g->members.empty()) continue;
    g->sampleRate = g->members.front()->GetSampleRate();
    // Done last, when membership, settings, hits and corrected samples are all in place.
    RebuildGroupEnvelope(g.get(), false);
  }
  return r.Ok();
}

}  // namespace brakkor
