/*
 * Links one plug-in instance to the shared hub, and turns what was learned about its track into
 * the correction applied to its audio. Results and edits arrive in hub mailboxes; TakeMail stores
 * them in the learned settings and status, and ApplySettings posts the settings under pendingLock.
 * ProcessEngine picks them up without waiting, combines them with the current switches and
 * corrects the chunk in place, after copying the uncorrected mono mix into the hub's ring while a
 * session runs. Saved text takes the same path through ApplySettings. A change of master is either
 * solved again by the solution's owner or sent to the group members as edits.
 */
#include "TrackClient.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "StateText.h"

namespace zendrel {

namespace {

// Saturates instead of wrapping, so a stored 5000000000 becomes 2147483647.
int32_t ToInt32(long long v) { return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

// Splits the text into lines at line feeds; a last line without one counts too.
std::vector<std::string_view> Lines(std::string_view text)
{
  // The views point into the caller's text, which must outlive them. Empty text gives no lines,
  // and a final line feed adds no empty one.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// NaN fails both comparisons and so counts as implausible.
bool PlausibleSampleRate(double rate) { return rate >= 8000.0 && rate <= 768000.0; }

// Rescales the delay so that it stays the same time: 480 samples learned at 48000 become 960 at
// 96000. If either rate is unknown (0), or they differ by no more than 1 Hz, the delay is kept as
// it is.
kelvara::CorrectionSettings EffectiveCorrection(const kelvara::CorrectionSettings& learned, double learnedSampleRate,
                                                double sampleRate, const Switches& sw)
{
  double delay = learned.delaySamples;
  if (learnedSampleRate > 0.0 && sampleRate > 0.0 && std::fabs(learnedSampleRate - sampleRate) > 1.0)
    delay = delay * sampleRate / learnedSampleRate;
  bool invert = false, enabled = false, spectralOn = false;
  // With align off, everything learned is dropped, but the manual polarity flip and delay trim
  // below still work.
  if (sw.align) {
    invert = learned.invertPolarity;
    enabled = learned.enabled;
    spectralOn = learned.spectralEnabled && sw.spectral;
  } else {
    delay = 0.0;
  }
  if (sw.polarityFlip) invert = !invert;
  // Milliseconds to samples: 2 ms at 48000 is 96.
  const double trim = double(sw.delayTrimMs) * 0.001 * sampleRate;
  const double total = trim + delay;
  // A correction can only delay, so a trim of -48 on a learned 30 ends at 0, not -18. Finiteness
  // is tested first because clamp would let NaN through.
  const double clamped = std::isfinite(total) ? std::clamp(total, 0.0, TrackClient::kMaxTotalDelay) : 0.0;
  // A negative trim does not enable the correction by itself, as it can only shorten a learned
  // delay.
  enabled = enabled || sw.polarityFlip || trim > 0.0;

  // Starting from a copy carries over the bands and whatever else is not overwritten here.
  kelvara::CorrectionSettings e = learned;
  e.enabled = enabled;
  e.delaySamples = float(clamped);
  e.invertPolarity = invert;
  e.spectralEnabled = spectralOn;
  return e;
}

// The hub is not owned and must outlive this client, since the destructor still calls it.
TrackClient::TrackClient(PhaseHub& h) : hub(&h), slot(h.Register()) {}

TrackClient::~TrackClient()
{
  if (session) EndSession();
  int32_t expected = slot;
  // Gives up solution ownership only if this slot still holds it; another client that has taken
  // over since is left alone. The local is needed because a failed exchange writes the current
  // value into it.
  hub->solutionOwnerSlot.compare_exchange_strong(expected, -1);
  hub->Leave(slot);
  lastSolution.reset();
}

// Call only while a session exists: the hub's session count is lowered unconditionally, and
// ProcessEngine captures audio only while that count is above zero.
void TrackClient::EndSession()
{
  session.reset();
  hub->SetLiveLinks({});
  hub->activeSessions.fetch_sub(1);
  hub->sessionOwnerSlot.exchange(-1);
}

void TrackClient::UpdateName(const std::string& text)
{
  // An empty text keeps the last known name, and an unchanged one spares the hub an update.
  if (text.empty() || text == name) return;
  name = text;
  hub->SetTrackName(slot, text);
}

void TrackClient::PollMailbox()
{
  TakeMail();
  if (lastSolution && hub->referenceRequest.load() >= 0) PollMasterCommand();
  if (session) RunAnalysisPass();
}

void TrackClient::TakeMail()
{
  // Each mailbox is copied and marked as taken under the hub lock, then applied after release, so
  // the lock is not held while publishing or while ApplySettings takes pendingLock.
  if (ValidSlot(slot)) {
    std::optional<ResultMailbox> result;
    {
      std::lock_guard<std::mutex> guard(hub->lock);
      ResultMailbox& box = hub->results[size_t(slot)];
      if (box.pending) {
        result = box;
        box.pending = false;
      }
    }
    if (result) {
      learned = result->settings;
      // The mailbox settings are taken as learned at the current rate, which later becomes the
      // base for rescaling the delay.
      learnedSampleRate = sampleRate;
      status = result->status;
      hub->PublishStatus(slot, status);
      ApplySettings();
    }

    // Edits come after results: if both are waiting, the flip must toggle the polarity the result
    // has just brought, which would otherwise overwrite it.
    std::optional<EditMailbox> edit;
    {
      std::lock_guard<std::mutex> guard(hub->lock);
      EditMailbox& box = hub->edits[size_t(slot)];
      if (box.pending) {
        edit = box;
        box.pending = false;
      }
    }
    if (edit) {
      if (edit->flipPolarity) learned.invertPolarity = !learned.invertPolarity;
      status = edit->status;
      hub->PublishStatus(slot, status);
      ApplySettings();
    }
  }
}

void TrackClient::PollMasterCommand()
{
  if (!lastSolution) return;
  // The exchange consumes the request, so it is handled once; a slot that is not part of the
  // solution is then dropped.
  const int32_t r = hub->referenceRequest.exchange(-1);
  const auto& slots = lastSolution->slots;
  const auto it = std::find(slots.begin(), slots.end(), r);
  if (it == slots.end()) return;
  // An index into the solution's tracks, not a slot: with slots 3, 7, 9 a request for 7 gives 1.
  lastSolution->forcedReference = int32_t(it - slots.begin());
  SolverTrackInfo info{lastSolution->pairOfTrack, lastSolution->forcedReference, lastSolution->micRole,
                       lastSolution->drumPart};
  // Solves again from the stored analysis, so nothing has to be recorded anew. The solution keeps
  // its id.
  const auto solution = SolveAlignment(lastSolution->analysis, SolverSettings::Final(), info);
  PublishResults(solution, *lastSolution, lastSolution->solutionId);
}

// Writes a header and three lines of space-separated fields. UnserializeText reads them by
// position, so the field order must change in both together.
std::string TrackClient::SerializeText() const
{
  auto b = [](bool v) { return v ? "1" : "0"; };
  std::string s = "zd 1\nlearned ";
  s += b(learned.enabled);
  s += ' ';
  s += b(learned.spectralEnabled);
  s += ' ';
  s += b(learned.invertPolarity);
  s += ' ' + FormatGeneral(learned.delaySamples);
  // Limits the loop to the four bands. A count of 6 is written as 6 followed by four pairs, and
  // the reader clamps it to match.
  const int bands = std::clamp(learned.bandCount, 0, 4);
  s += ' ' + std::to_string(learned.bandCount);
  for (int i = 0; i < bands; ++i)
    s += ' ' + FormatGeneral(learned.bands[i].frequency) + ' ' + FormatGeneral(learned.bands[i].q);
  s += "\ninfo " + std::to_string(status.state) + ' ' + std::to_string(status.group) + ' ' +
       std::to_string(status.groupSize) + ' ' + b(status.isReference) + ' ' + FormatGeneral(status.relativeDelay) +
       ' ' + FormatGeneral(status.delaySamples) + ' ' + b(status.invertPolarity) + ' ' +
       std::to_string(status.quality) + ' ' + std::to_string(status.bandCount) + ' ' + b(status.spectralEnabled) +
       ' ' + std::to_string(status.solutionId);
  s += "\nrate " + FormatGeneral(learnedSampleRate) + "\n";
  return s;
}

// Parses into locals and commits at the end, so a wrong header changes nothing. Only the "zd "
// prefix is checked, not the number after it; missing lines or fields leave defaults.
bool TrackClient::UnserializeText(const std::string& text)
{
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty() || lines[0].size() < 3 || !StartsWith(lines[0], "zd ")) return false;

  kelvara::CorrectionSettings l;
  TrackStatus st;
  double rate = 0.0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (StartsWith(line, "learned ")) {
      FieldReader f(line.substr(8));
      if (auto v = f.Integer()) l.enabled = *v != 0;
      if (auto v = f.Integer()) l.spectralEnabled = *v != 0;
      if (auto v = f.Integer()) l.invertPolarity = *v != 0;
      if (auto v = f.Number()) l.delaySamples = float(*v);
      if (!std::isfinite(l.delaySamples)) l.delaySamples = 0.0f;
      // A count past the four bands a correction holds is not trusted further.
      if (auto v = f.Integer()) l.bandCount = int32_t(std::clamp<long long>(*v, 0, 4));
      for (int b = 0; b < l.bandCount; ++b) {
        // Tested after narrowing to float; a non-finite value leaves the band's default.
        if (auto v = f.Number(); v && std::isfinite(float(*v))) l.bands[b].frequency = float(*v);
        if (auto v = f.Number(); v && std::isfinite(float(*v))) l.bands[b].q = float(*v);
      }
    } else if (StartsWith(line, "info ")) {
      FieldReader f(line.substr(5));
      if (auto v = f.Integer()) st.state = ToInt32(*v);
      if (auto v = f.Integer()) st.group = ToInt32(*v);
      if (auto v = f.Integer()) st.groupSize = ToInt32(*v);
      if (auto v = f.Integer()) st.isReference = *v != 0;
      if (auto v = f.Number(); v && std::isfinite(float(*v))) st.relativeDelay = float(*v);
      if (auto v = f.Number(); v && std::isfinite(float(*v))) st.delaySamples = float(*v);
      if (auto v = f.Integer()) st.invertPolarity = *v != 0;
      if (auto v = f.Integer()) st.quality = ToInt32(*v);
      if (auto v = f.Integer()) st.bandCount = ToInt32(*v);
      if (auto v = f.Integer()) st.spectralEnabled = *v != 0;
      if (auto v = f.Integer()) st.solutionId = ToInt32(*v);
    } else if (StartsWith(line, "rate ")) {
      FieldReader f(line.substr(5));
      if (auto v = f.Number()) rate = *v;
    }
  }
  learned = l;
  status = st;
  // Zero marks the rate as unknown, so EffectiveCorrection uses the delay unscaled.
  learnedSampleRate = PlausibleSampleRate(rate) ? rate : 0.0;
  hub->PublishStatus(slot, status);
  ApplySettings();
  return true;
}

// Choosing the group already in focus clears the focus; any other key replaces it.
void TrackClient::ToggleFocusGroup(const std::string& key)
{
  const std::string current = hub->FocusGroup();
  hub->SetFocusGroup(current == key ? std::string() : key);
}

Switches TrackClient::CurrentSwitches() const
{
  // Four separate loads, not one snapshot.
  return {align.load(), spectral.load(), polarityFlip.load(), delayTrimMs.load()};
}

void TrackClient::ApplySettings()
{
  effective = EffectiveCorrection(learned, learnedSampleRate, sampleRate, CurrentSwitches());
  // A second post before the audio thread has taken the first replaces it, so only the latest
  // counts.
  std::lock_guard<std::mutex> guard(pendingLock);
  pending = {learned, learnedSampleRate, sampleRate};
  pendingValid.store(true, std::memory_order_release);
}

void TrackClient::Restart(double rate)
{
  // The rate and startFresh must be set before ApplySettings, which posts the rate and makes the
  // settings available to the next chunk.
  sampleRate = rate;
  corrector.Reset(rate);
  startFresh.store(true, std::memory_order_release);
  ApplySettings();
}

void TrackClient::ProcessEngine(float* const* channels, int channelCount, int frameCount, bool playing,
                                int64_t position)
{
  if (!ValidSlot(slot) || frameCount < 1 || !channels) return;
  // Channels past the second are neither captured nor corrected. The first pointer must be valid
  // even for a count of 0.
  const int nch = std::clamp(channelCount, 1, 2);
  TrackSlot& s = hub->slots[size_t(slot)];
  s.playing.store(playing, std::memory_order_relaxed);

  float* ring = s.ringData.load(std::memory_order_acquire);
  if (hub->activeSessions.load(std::memory_order_relaxed) > 0 && playing && position >= 0 && ring) {
    // A chunk that does not continue at the captured end, as after a jump or loop, restarts the
    // range. The end goes to -1 first so that a reader does not pair the new start with the old
    // end.
    if (s.ringEnd.load(std::memory_order_relaxed) != position) {
      s.ringEnd.store(-1, std::memory_order_release);
      s.ringStart.store(position, std::memory_order_release);
      s.ringEnd.store(position, std::memory_order_release);
    }
    const float scale = 1.0f / float(nch);
    for (int j = 0; j < frameCount; ++j) {
      float sum = channels[0][j];
      if (nch > 1) sum += channels[1][j];
      // Indexed by absolute song position, wrapped by the mask. This must run before the
      // corrector, which overwrites the channels.
      ring[(position + j) & kRingMask] = sum * scale;
    }
    // Released only after the samples are written, so a reader that acquires this end also sees
    // them.
    s.ringEnd.store(position + frameCount, std::memory_order_release);
  }

  // A host's switch change is heard in this chunk: the switches are put on the learned correction right here.
  bool rebuild = switchesChanged.exchange(false, std::memory_order_acq_rel);
  // try_lock keeps the audio thread from waiting; on failure pendingValid stays set and the next
  // chunk tries again.
  if (pendingValid.load(std::memory_order_acquire) && pendingLock.try_lock()) {
    audioLearned = pending;
    pendingValid.store(false, std::memory_order_relaxed);
    pendingLock.unlock();
    rebuild = true;
  }
  if (rebuild) {
    const kelvara::CorrectionSettings next = EffectiveCorrection(
        audioLearned.settings, audioLearned.learnedSampleRate, audioLearned.sampleRate, CurrentSwitches());
    if (startFresh.load(std::memory_order_acquire)) {
      // Nothing played since the reset, so nothing to crossfade from: a restored state is in force at once.
      corrector.settings = kelvara::AlignmentCorrector::Sanitized(next);
      corrector.Reset(corrector.sampleRate);
    } else {
      corrector.SwitchTo(next);
    }
  }
  // Cleared even without a rebuild: once a chunk has gone through, later changes go through
  // SwitchTo.
  startFresh.store(false, std::memory_order_relaxed);
  if (corrector.NeedsProcess()) corrector.Process(channels, nch, frameCount);
}

void TrackClient::PressAlign()
{
  // The check covers the whole hub, so a press here also stops a session another instance is
  // running.
  if (hub->SessionOwnerActive()) {
    hub->stopRequest.exchange(1);
    return;
  }
  StartLearning();
}

// Makes a linked track its group's reference. With an active solution owner this is a request to
// solve again; otherwise the members' published values are shifted to the new reference.
void TrackClient::SetMaster(int s)
{
  const TrackStatus target = s == slot && ValidSlot(slot) ? status : hub->ReadStatus(s);
  if (target.state != 1 || target.isReference) return;
  const int32_t g = target.group;
  const float x = target.relativeDelay;
  const bool b = target.invertPolarity;
  const int32_t c = target.solutionId;

  const int32_t owner = hub->solutionOwnerSlot.load();
  if (hub->IsActive(owner)) {
    hub->referenceRequest.exchange(s);
    // This client is the owner itself, so it answers now instead of at its next poll.
    if (owner == slot) PollMasterCommand();
    return;
  }

  for (int32_t e : hub->ActiveSlots()) {
    const TrackStatus own = e == slot ? status : TrackStatus{};
    std::lock_guard<std::mutex> guard(hub->lock);
    const TrackStatus st = e == slot ? own : hub->statuses[size_t(e)];
    // The solution id must match too, since the group number alone does not tell two solutions
    // apart.
    if (st.state != 1 || st.group != g || st.solutionId != c) continue;
    EditMailbox& box = hub->edits[size_t(e)];
    box.pending = true;
    // If the new master was inverted, every member flips, which leaves their polarity relative to
    // each other unchanged.
    box.flipPolarity = b;
    box.status = st;
    // Puts the new master at zero: delays 0, 12 and 30 with the second chosen become -12, 0 and
    // 18.
    box.status.relativeDelay = st.relativeDelay - x;
    box.status.isReference = e == s;
    box.status.invertPolarity = st.invertPolarity != b;
  }
}

}  // namespace zendrel
