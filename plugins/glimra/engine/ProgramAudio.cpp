// The program's audio page and log folder, through the shell's audio host when there is one.
#include "SpectrumAnalyzer.h"

#include <algorithm>
#include <chrono>

#include "Diagnostics.h"
#include "platform/OpenLink.h"
#include "platform/UserFolders.h"

// Starts from a fresh status, so without a host the caller gets only the three driver names and
// the defaults. The channel count is read from the host only when enumerate is set and is kept in
// mInputChannelCount; calls without it report the count from the last enumeration, even if the
// device has changed since.
void SpectrumAnalyzer::CollectAudioStatus(AudioHostStatus& status, bool enumerate)
{
  status = AudioHostStatus();
  status.driverNames = {"PULSEAUDIO", "JACK", "ALSA"};
  const AudioHostAccess* host = CurrentAudioHost();
  if (!host) return;
  status.hasHost = true;
  status.running = host->Running();
  status.inputDevice = host->InputDevice();
  status.firstInput = host->FirstInput();
  status.sampleRate = host->StreamRate();
  status.errorText = host->LastError();
  status.driverIndex = DriverIndexOfType(host->DriverType());
  if (enumerate) {
    status.inputDeviceNames = host->InputDeviceNames();
    mInputChannelCount = host->InputChannelCount(status.inputDevice);
  }
  status.inputChannelCount = mInputChannelCount;
  // The rate comes from mAudioLog, which LogAudioStatus feeds; a stopped stream reports 0 rather
  // than the last rate measured.
  status.arrivalRate = status.running ? mAudioLog.ConfirmedRate() : 0.0;
}

void SpectrumAnalyzer::LogAudioStatus()
{
  const AudioHostAccess* host = CurrentAudioHost();
  if (!host) return;
  // Steady clock, so a change of the wall clock cannot distort the time between two calls.
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  mAudioLog.Log(*host, FrameCount(), now);
}

void SpectrumAnalyzer::SelectAudioInput(const std::string& device, int firstChannel)
{
  AudioHostAccess* host = CurrentAudioHost();
  if (!host) return;
  // Channels count from 1: 0 or a negative value becomes 1, which is logged as the pair 1/2.
  const int c = std::max(firstChannel, 1);
  AppLog::Printf("input chosen: %s, inputs %d/%d", device.c_str(), c, c + 1);
  host->SelectInputDevice(device, c);
}

void SpectrumAnalyzer::OpenLogFolder()
{
  const std::string folder = CrashReportsFolderPath();
  if (folder.empty()) return;
  // Created first, so that there is a folder to open even before anything was written to it.
  kv::platform::CreateFolders(folder);
  AppLog::WriteLine("log folder opened from the menu");
  kv::platform::OpenLink(folder);
}
