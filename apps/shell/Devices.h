#pragma once
// What the device host needs of audio and MIDI devices, so that tests can stand in for them. The real ones sit on
// RtAudio and RtMidi (RtDevices.h); every library failure comes back as false with the library's text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

// Driver types as settings.ini stores them.
enum DriverType : unsigned { kDriverAlsa = 0, kDriverJack = 1, kDriverPulse = 2 };

struct AudioDeviceInfo {
  unsigned id = 0;
  std::string name;  // as the library names it
  unsigned inputs = 0, outputs = 0;
  bool isDefaultInput = false, isDefaultOutput = false;
  std::vector<unsigned> sampleRates;
  // The device runs at one rate only (a sound server): that rate is its current one.
  bool ReportsCurrentRate() const { return sampleRates.size() == 1; }
};

struct StreamChannels {
  unsigned device = 0;
  unsigned channels = 0;
  unsigned firstChannel = 0;
};

// Non-interleaved 64-bit buffers, channel c of n frames at c * n; input is null without input channels.
using AudioCallbackFn = std::function<void(double* output, double* input, int nFrames)>;

class AudioDriver {
public:
  virtual ~AudioDriver() = default;
  virtual std::vector<AudioDeviceInfo> Devices() = 0;
  // Null output or input means none. bufferFrames comes back as the device chose it.
  virtual bool OpenStream(const StreamChannels* output, const StreamChannels* input, unsigned sampleRate,
                          unsigned& bufferFrames, AudioCallbackFn callback, std::string& error) = 0;
  virtual bool StartStream(std::string& error) = 0;
  virtual bool IsStreamOpen() const = 0;
  virtual bool IsStreamRunning() const = 0;
  virtual void AbortStream() = 0;
  virtual void CloseStream() = 0;
  virtual unsigned StreamSampleRate() = 0;
};

class MidiInput {
public:
  virtual ~MidiInput() = default;
  virtual std::vector<std::string> PortNames() = 0;
  virtual bool OpenPort(unsigned index, const std::string& clientPortName) = 0;
  virtual void ClosePort() = 0;
  // Called on the library's thread with each message; SysEx and active sensing pass, timing messages do not.
  virtual void SetCallback(std::function<void(const unsigned char* bytes, size_t size)> callback) = 0;
  virtual void CancelCallback() = 0;
};

class MidiOutput {
public:
  virtual ~MidiOutput() = default;
  virtual std::vector<std::string> PortNames() = 0;
  virtual bool OpenPort(unsigned index, const std::string& clientPortName) = 0;
  virtual void ClosePort() = 0;
  virtual void Send(const unsigned char* bytes, size_t size) = 0;
};

// Makes the driver objects; null when the library cannot (the error text says why).
class DeviceFactory {
public:
  virtual ~DeviceFactory() = default;
  virtual std::unique_ptr<AudioDriver> MakeAudio(unsigned driverType, std::string& error) = 0;
  // MIDI on the ALSA sequencer, or on JACK when the audio driver is JACK.
  virtual std::unique_ptr<MidiInput> MakeMidiInput(unsigned driverType, const std::string& clientName,
                                                   std::string& error) = 0;
  virtual std::unique_ptr<MidiOutput> MakeMidiOutput(unsigned driverType, const std::string& clientName,
                                                     std::string& error) = 0;
};

}  // namespace iplug
