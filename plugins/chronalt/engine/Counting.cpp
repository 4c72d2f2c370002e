// Activity stamps on the audio thread, and the counting tick on the idle thread that turns them into work-log
// time.
#include <algorithm>
#include <cmath>

#include "Chronalt.h"
#include "Clock.h"
#include "Registry.h"

namespace {

constexpr double kAudioThreshold = 0.0003;  // a block's peak must lie above it

// Whether the peak lies above the threshold: the first sample above it answers that, so only a quiet block is
// read to its end.
bool AnySampleAbove(const iplug::sample* in, int n, double threshold)
{
  for (int i = 0; i < n; ++i)
    if (std::fabs(in[i]) > threshold) return true;
  return false;
}

}  // namespace

void Chronalt::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  bool audio = false;
  for (int c = 0; c < nIn && !audio; ++c) audio = AnySampleAbove(inputs[c], nFrames, kAudioThreshold);
  for (int c = 0; c < nOut; ++c) {
    if (nIn == 0) {
      std::fill(outputs[c], outputs[c] + nFrames, 0.0);
      continue;
    }
    const iplug::sample* in = inputs[std::min(c, nIn - 1)];
    if (in != outputs[c]) std::copy(in, in + nFrames, outputs[c]);
  }
  const bool transportRunning = GetTransportIsRunning();
  if (transportRunning || audio) {
    const int64_t now = chronalt::SteadyMicros();
    chronalt::InstanceRegistry& registry = chronalt::ProcessRegistry();
    const int64_t gap = registry.runGapMicros.load(std::memory_order_relaxed);
    if (transportRunning) registry.transport.Stamp(now, gap);
    if (audio) registry.audio.Stamp(now, gap);
  }
}

Chronalt::CountSources Chronalt::GetCountSources() const
{
  CountSources s;
  s.transport = ParamOn(chronalt::kCountOnTransport);
  s.audio = ParamOn(chronalt::kCountOnAudio);
  s.idleSeconds = std::max(1, ParamInt(chronalt::kIdlePause)) * 60.0;
  return s;
}

double Chronalt::GetBudgetSeconds() const
{
  if (!ParamOn(chronalt::kCountdownMode)) return 0.0;
  if (ParamInt(chronalt::kBudgetUnit) != chronalt::kBudgetUnitMoney) return ParamValue(chronalt::kTimeBudget) * 3600.0;
  const double rate = ParamValue(chronalt::kHourlyRate), money = ParamValue(chronalt::kMoneyBudget);
  return rate > 0.0 && money > 0.0 ? money / rate * 3600.0 : 0.0;
}

void Chronalt::CloseSegmentAt(double time)
{
  if (!segmentOpen) return;
  closedSeconds += std::max(0.0, time - segmentStart);
  segmentOpen = false;
  countFrom = std::max(countFrom, time);
}

double Chronalt::LiveSeconds(double now) const
{
  return closedSeconds + (segmentOpen ? std::max(0.0, now - segmentStart) : 0.0);
}

void Chronalt::OnIdle()
{
  const bool editorOpen = GetEditor() != nullptr;
  const int width = compact ? kCompactWidth : kEditorWidth;
  const int height = compact ? kCompactHeight : kEditorHeight;
  if (editorOpen) {
    const float scale = pendingScale.exchange(0.0f);
    if (scale > 0.0f && applyScale) applyScale(scale);
    if (GetEditorWidth() != width || GetEditorHeight() != height) ApplyView();
  }

  const double now = chronalt::SteadySeconds();
  if (now - lastTick < 0.1) return;
  lastTick = now;

  const CountSources sources = GetCountSources();
  chronalt::InstanceRegistry& registry = chronalt::ProcessRegistry();
  const bool isCounter = registry.IsFirst(this);
  // The newest activity of the sources on and the start of its run; a run of the other source that reaches into
  // it within the idle pause joins it.
  chronalt::InstanceRegistry::Activity::Seen seen[2];
  if (sources.transport) seen[0] = registry.transport.Read();
  if (sources.audio) seen[1] = registry.audio.Read();
  const auto seconds = [](int64_t micros) { return micros < 0 ? -1.0 : double(micros) * 1e-6; };
  const int newer = seen[1].last > seen[0].last ? 1 : 0;
  const double latest = seconds(seen[newer].last);
  double runStart = seconds(seen[newer].runStart);
  const auto& other = seen[1 - newer];
  if (other.last >= 0 && seconds(other.last) >= runStart - sources.idleSeconds)
    runStart = std::min(runStart, seconds(other.runStart));
  if (isCounter) registry.runGapMicros.store(int64_t(sources.idleSeconds * 1e6), std::memory_order_relaxed);

  int engineState;
  {
    std::lock_guard lock(stateLock);
    const bool running = ParamOn(chronalt::kTimerRunning);
    if (running != lastRunning) {
      if (!running) CloseSegmentAt(now);
      lastRunning = running;
    }
    if (!isCounter || !running) {
      CloseSegmentAt(now);
      countFrom = now;
    } else if (!sources.transport && !sources.audio) {
      if (!segmentOpen) {
        segmentOpen = true;
        segmentStart = segmentLastActive = now;
      }
      segmentLastActive = now;
    } else if (latest >= 0.0 && latest > countFrom) {
      // Ticks may come late (no editor, a busy host): what was played counts from its run's start, never the gap
      // since the last tick. A run that began before counting was allowed counts from its newest activity.
      const double from = runStart >= countFrom ? runStart : latest;
      // The open segment's run ended unseen, longer than the idle pause before this run began: it ends at the
      // last stamp of that run when the run just before this one was it, else at the last activity seen.
      if (segmentOpen && from - segmentLastActive > sources.idleSeconds) {
        double end = segmentLastActive;
        for (const auto& s : seen)
          if (s.previousRunStart >= 0 && seconds(s.previousRunStart) <= segmentLastActive && seconds(s.previousRunEnd) < from)
            end = std::max(end, seconds(s.previousRunEnd));
        CloseSegmentAt(end);
      }
      if (!segmentOpen) {
        segmentOpen = true;
        segmentStart = segmentLastActive = from;
      }
      segmentLastActive = std::max(latest, segmentLastActive);
      if (now - latest > sources.idleSeconds) CloseSegmentAt(segmentLastActive);
    } else if (segmentOpen) {
      CloseSegmentAt(segmentLastActive);
    }
    const double live = LiveSeconds(now);
    const double delta = live - lastReportedSeconds;
    lastReportedSeconds = live;
    if (isCounter && delta != 0.0) {
      // A segment closed at its last activity ends there on the wall clock too, however late the tick.
      const double wall = chronalt::WallSeconds();
      const double countedTo = segmentOpen ? now : std::min(now, countFrom);
      workLog.AddWorkTime(delta, wall, userName, wall - (now - countedTo));
      ++logRevision;
      if (std::isfinite(delta)) sessionSeconds = std::max(0.0, sessionSeconds + delta);
    }
    engineState = !lastRunning ? kNotRunning : segmentOpen ? kCounting : kWaiting;
  }

  PollProjectName(now);
  SyncTeam(now);
  SyncAlbum(now);
  if (statusText && now > statusUntil) statusText = nullptr;
  UpdateDisplay(engineState, isCounter, sources);
}

void Chronalt::SyncAlbum(double now)
{
  if (!album.IsLinked() || now - albumLastSync.load() < 1.0) return;
  albumLastSync.store(now);
  chronalt::SongData data;
  {
    std::lock_guard lock(stateLock);
    data.projectName = projectName;
    data.logText = workLog.Serialize();
    data.carriedSeconds = carriedSeconds;
  }
  // The album lock is taken only after the state lock is released.
  data.budgetSeconds = GetBudgetSeconds();
  data.dateFormat = ParamInt(chronalt::kDateFormat);
  album.ScheduleWrite(now, data);
}

void Chronalt::UpdateDisplay(int engineState, bool isCounter, const CountSources& sources)
{
  chronalt::DisplayState& d = display;
  d.hourlyRate = ParamValue(chronalt::kHourlyRate);
  d.currency = ParamInt(chronalt::kCurrency);
  d.running = ParamOn(chronalt::kTimerRunning);
  d.manualMode = !sources.transport && !sources.audio;
  d.idlePauseMinutes = ParamInt(chronalt::kIdlePause);
  d.overlayOpen = overlayOpen;
  d.showEarnings = showEarnings.load();
  d.compact = compact;
  d.versionText = kVersionText;
  d.nameFromDaw = ParamOn(chronalt::kNameFromDaw) && !customName.load();
  d.statusText = statusText;
  d.budgetSeconds = GetBudgetSeconds();
  d.countdown = ParamOn(chronalt::kCountdownMode);
  d.moneyBudget = ParamInt(chronalt::kBudgetUnit) == chronalt::kBudgetUnitMoney ? ParamValue(chronalt::kMoneyBudget) : 0.0;
  const std::string today = chronalt::FormatDay(chronalt::WallSeconds());
  {
    std::lock_guard lock(stateLock);
    d.projectSeconds = workLog.TotalSeconds() + carriedSeconds;
    d.projectName = projectName;
    d.todaySeconds = workLog.DaySeconds(today, userName);
    d.sessionSeconds = sessionSeconds;
    d.teamLinked = !teamFilePath.empty();
    d.teamSyncFailed = d.teamLinked && teamSyncFailed;
  }
  d.status = !isCounter ? 3 : engineState == kCounting ? 0 : engineState == kWaiting ? 1 : 2;
  if (GetEditor() && displayUpdated) displayUpdated(engineState, isCounter);
}
