#pragma once
// The program's audio status for its audio page and log: what the shell's audio host reports, and the check that
// samples arrive at the rate the stream claims. The plug-ins have no host here and report none.
#include <cstdint>
#include <string>
#include <vector>

struct AudioHostStatus {
  bool hasHost = false;
  bool running = false;
  std::vector<std::string> inputDeviceNames;  // filled only when enumeration is asked for
  std::string inputDevice;
  int32_t inputChannelCount = 0;
  int32_t firstInput = 1;
  double sampleRate = 44100.0;
  double arrivalRate = 0.0;  // a confirmed wrong arrival rate while running, else 0
  std::string errorText;
  std::vector<std::string> driverNames;  // "PULSEAUDIO", "JACK", "ALSA"
  int32_t driverIndex = -1;
  bool isAsio = false;  // no driver here has a control panel of its own
  bool operator==(const AudioHostStatus&) const = default;
};

// The shell's audio host as the analyser needs it; the program installs one, the plug-ins none.
class AudioHostAccess {
public:
  virtual ~AudioHostAccess() = default;
  virtual bool Running() const = 0;
  virtual double StreamRate() const = 0;
  virtual std::string InputDevice() const = 0;
  virtual int FirstInput() const = 0;
  virtual int DriverType() const = 0;  // 0 ALSA, 1 JACK, 2 PulseAudio
  virtual std::string LastError() const = 0;
  virtual std::vector<std::string> InputDeviceNames() const = 0;
  virtual int InputChannelCount(const std::string& device) const = 0;
  virtual bool SelectInputDevice(const std::string& device, int firstChannel) = 0;
  virtual bool SetDriverType(int type) = 0;
};
// The process's host, or null (plug-ins, or before the program made its host). UI thread.
AudioHostAccess* CurrentAudioHost();
void SetAudioHostProvider(AudioHostAccess* (*provider)());

// Driver type to its place in AudioHostStatus::driverNames; -1 when unknown.
int32_t DriverIndexOfType(int type);

// Logs the host's audio state when it changes and checks the arrival rate over measurements of at least 4 s.
class AudioStatusLog {
public:
  // frames: all frames handed to the plug-in so far; now in seconds (steady).
  void Log(const AudioHostAccess& host, uint64_t frames, double now);
  double ConfirmedRate() const { return confirmedRate; }

private:
  bool firstLog = true;
  bool lastRunning = false;
  double lastRate = 0.0;
  std::string lastDevice, lastError;
  uint64_t measuredFrames = 0;
  double measuredAt = -1.0;
  double measuredRate = 0.0;
  double candidateRate = 0.0;
  double confirmedRate = 0.0;
};
