// The compare engine's commands to the player.
#include <cmath>
#include <limits>

#include "CompareEngine.h"

namespace kelvara {
namespace {

AudioCommand Command(CommandKind kind, uint8_t side = 0)
{
  AudioCommand c;
  c.kind = uint8_t(kind);
  c.side = side;
  return c;
}

// -6 dB gives about 0.501; a result that overflows or is NaN becomes 1.
double LinearGain(double db)
{
  const double g = std::pow(10.0, db / 20.0);
  return std::isfinite(g) ? g : 1.0;  // a gain that is not a number would silence the side for good
}

}  // namespace

void CompareEngine::SetSampleRate(double rate, bool live)
{
  if (!std::isfinite(rate) || rate <= 0.0) return;
  // rateTaken lets the first call through even when its rate equals the default of 48000.
  if (rateTaken && rate == sampleRate && live == liveInput) return;
  const bool rateChanged = rateTaken && rate != sampleRate;
  rateTaken = true;
  sampleRate = rate;
  // The worker needs the new rate before SetReference and RebuildRows queue their jobs. sampleRate
  // is already set by then, because PollReplies checks results against it.
  worker.SetRate(rate);
  liveInput = live;
  // A change of the live flag alone prepares the files again but leaves the player's sources in
  // place.
  if (rateChanged) {
    commands.PostSource(0, nullptr);
    commands.PostSource(1, nullptr);
  }
  if (!referencePath.empty()) SetReference(referencePath);
  if (!versionFolder.empty() || !addedFiles.empty()) RebuildRows();
  if (FilterIsOn(filter)) SetListeningFilter(filter);
}

int64_t CompareEngine::SecondsToSamples(double seconds) const
{
  // 1.5 s at 48000 Hz gives 72000. The limits are tested before the cast because converting an
  // out-of-range double to int64_t is undefined; an infinite time saturates and NaN gives 0.
  const double x = seconds * sampleRate;
  if (std::isnan(x)) return 0;
  constexpr double kLimit = 9.2e18;  // below INT64_MAX, exactly representable
  if (x >= kLimit) return std::numeric_limits<int64_t>::max();
  if (x <= -kLimit) return std::numeric_limits<int64_t>::min();
  return int64_t(std::round(x));
}

void CompareEngine::SetPlaying(bool play)
{
  AudioCommand c = Command(CommandKind::SetPlaying);
  c.value = play ? 1.0 : 0.0;
  commands.Post(c);
}

void CompareEngine::PostSeek(double seconds)
{
  AudioCommand c = Command(CommandKind::Seek);
  c.position = SecondsToSamples(seconds);
  commands.Post(c);
}

void CompareEngine::PostSeekB(double seconds)
{
  AudioCommand c = Command(CommandKind::SeekB, 1);
  c.position = SecondsToSamples(seconds);
  commands.Post(c);
}

void CompareEngine::PostTimelineLock(bool locked)
{
  AudioCommand c = Command(CommandKind::SetLock, 1);
  c.value = locked ? 1.0 : 0.0;
  commands.Post(c);
}

void CompareEngine::SelectSide(int side)
{
  if (side == 1) SendGains();
  // Any value other than 1 means side A.
  commands.Post(Command(CommandKind::SelectSide, side == 1 ? 1 : 0));
}

void CompareEngine::SetCueRange(bool loopOn, double startSeconds, double endSeconds)
{
  // The range is stored in seconds and so does not depend on the rate; only the command carries
  // samples, converted at the present rate.
  loop = loopOn;
  loopStart = startSeconds;
  loopEnd = endSeconds;
  AudioCommand c = Command(CommandKind::SetCue);
  c.value = loopOn ? 1.0 : 0.0;
  c.position = SecondsToSamples(startSeconds);
  c.position2 = SecondsToSamples(endSeconds);
  commands.Post(c);
}

void CompareEngine::SetMono(bool on)
{
  mono = on;
  AudioCommand c = Command(CommandKind::SetMono);
  c.value = on ? 1.0 : 0.0;
  commands.Post(c);
}

void CompareEngine::SendGains()
{
  // The two posts are independent: when the queue has room for one only, A gets its new gain and
  // the command for B is dropped.
  AudioCommand a = Command(CommandKind::SetGain, 0);
  a.value = LinearGain(ReferenceGainDb());
  commands.Post(a);
  AudioCommand b = Command(CommandKind::SetGain, 1);
  b.value = LinearGain(SourceGainDb());
  commands.Post(b);
}

}  // namespace kelvara
