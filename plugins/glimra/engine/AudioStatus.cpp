/*
 * Keeps a replaceable hook to the process's audio host and turns repeated polls of that host into
 * log lines. A poll first reports a changed host state, then compares the growth of the frame
 * count with the claimed stream rate; a wrong rate is reported only when two successive
 * measurements agree.
 */
#include "AudioStatus.h"

#include <cmath>

#include "Diagnostics.h"

namespace {
AudioHostAccess* (*gProvider)() = nullptr;
}

AudioHostAccess* CurrentAudioHost() { return gProvider ? gProvider() : nullptr; }
void SetAudioHostProvider(AudioHostAccess* (*provider)()) { gProvider = provider; }

int32_t DriverIndexOfType(int type)
{
  switch (type) {
    case 2: return 0;
    case 1: return 1;
    case 0: return 2;
    default: return -1;
  }
}

void AudioStatusLog::Log(const AudioHostAccess& host, uint64_t frames, double now)
{
  const bool running = host.Running();
  const double rate = host.StreamRate();
  const std::string device = host.InputDevice(), error = host.LastError();
  const int first = host.FirstInput();
  const bool same = !firstLog && running == lastRunning && device == lastDevice && error == lastError &&
                    (!running || rate == lastRate);
  if (!same) {
    if (running)
      AppLog::Printf("audio running: %s, inputs %u/%u, %.0f Hz", device.c_str(), unsigned(first),
                     unsigned(first + 1), rate);
    else
      AppLog::Printf("audio not running: %s%s%s", device.empty() ? "no input" : device.c_str(),
                     error.empty() ? "" : ", ", error.c_str());
    lastRunning = running;
    lastDevice = device;
    lastRate = rate;
    lastError = error;
    firstLog = false;
  }

  if (running && rate > 0.0 && rate == measuredRate && measuredAt >= 0.0) {
    const double dt = now - measuredAt;
    // The start point stays put here, so closely spaced polls add up to one measurement.
    if (dt < 4.0) return;
    const double m = double(frames - measuredFrames) / dt;
    measuredFrames = frames;
    measuredAt = now;
    // Under 1000 frames a second says nothing about the rate, so it clears the suspicion without
    // logging a recovery. At 48000 Hz the tolerance is 960 Hz.
    if (m < 1000.0 || std::abs(m - rate) < 0.02 * rate) {
      if (confirmedRate > 0.0 && m >= 1000.0) AppLog::WriteLine("samples arrive at the stream rate again");
      candidateRate = confirmedRate = 0.0;
      return;
    }
    // With a 48000 Hz stream, a first 44100 only becomes the candidate; a second within 441 Hz
    // confirms it.
    const double confirmed = candidateRate > 0.0 && std::abs(m - candidateRate) < 0.01 * m ? m : 0.0;
    if (confirmed > 0.0 && !(confirmedRate > 0.0))
      AppLog::Printf("samples arrive at %.0f Hz, the stream runs at %.0f Hz", m, rate);
    confirmedRate = confirmed;
    candidateRate = m;
    return;
  }
  measuredFrames = frames;
  measuredAt = now;
  measuredRate = running ? rate : 0.0;
  candidateRate = confirmedRate = 0.0;
}
