/*
 * Puts RtAudio and RtMidi behind the program's own audio and MIDI device interfaces. The factory
 * turns a driver type into a library API and a constructor's exception into a null pointer with an
 * error text. RtAudio reports failures both by exception and through PrintAudioError, and the
 * driver merges the two into a bool and a string. Samples and incoming MIDI bytes arrive in static
 * functions, which find their object through the user pointer and call the function stored there.
 */
#include "RtDevices.h"

#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>

#include <cstdio>
#include <mutex>

namespace iplug {

namespace {

// With an error callback given, RtAudio reports stream errors only there; the last text is kept for the caller.
std::mutex gErrorMutex;
std::string gLastError;

// Warnings are printed but not kept, so a harmless one never becomes the reason given for a failed
// open or start.
void PrintAudioError(RtAudioError::Type type, const std::string& text)
{
  std::fprintf(stderr, "\nerrorCallback: %s\n\n", text.c_str());
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
  const std::lock_guard<std::mutex> lock(gErrorMutex);
  gLastError = text;
}

// Reading also clears: the next caller gets its own error or the fallback, not this text again.
// The lock is needed because RtAudio may report from its stream's thread.
std::string TakeLastError(const char* fallback)
{
  const std::lock_guard<std::mutex> lock(gErrorMutex);
  std::string text = gLastError.empty() ? std::string(fallback) : gLastError;
  gLastError.clear();
  return text;
}

class RtAudioDriver : public AudioDriver {
public:
  RtAudioDriver(RtAudio::Api api, std::string streamName) : mAudio(api), mStreamName(std::move(streamName))
  {
    mAudio.showWarnings(false);
  }

  std::vector<AudioDeviceInfo> Devices() override
  {
    std::vector<AudioDeviceInfo> devices;
    try {
      const unsigned count = mAudio.getDeviceCount();
      for (unsigned id = 0; id < count; ++id) {
        const RtAudio::DeviceInfo info = mAudio.getDeviceInfo(id);
        // Skipped devices leave gaps, so d.id and not the position in the list names a device: if
        // 1 of the devices 0, 1, 2 fails its probe, the second entry has id 2.
        if (!info.probed) continue;
        AudioDeviceInfo d;
        d.id = id;
        d.name = info.name;
        d.inputs = info.inputChannels;
        d.outputs = info.outputChannels;
        d.isDefaultInput = info.isDefaultInput;
        d.isDefaultOutput = info.isDefaultOutput;
        d.sampleRates = info.sampleRates;
        devices.push_back(std::move(d));
      }
    } catch (const RtAudioError& e) {
      PrintAudioError(e.getType(), e.getMessage());
    }
    return devices;
  }

  // A null output or input leaves that direction out of the stream. RtAudio may change
  // bufferFrames to the size the device really uses, so the caller must read it back.
  bool OpenStream(const StreamChannels* output, const StreamChannels* input, unsigned sampleRate,
                  unsigned& bufferFrames, AudioCallbackFn callback, std::string& error) override
  {
    RtAudio::StreamParameters out, in;
    if (output) out = {output->device, output->channels, output->firstChannel};
    if (input) in = {input->device, input->channels, input->firstChannel};
    RtAudio::StreamOptions options;
    // Each channel is one unbroken block: with 2 channels of 64 frames, the second channel starts
    // at sample 64.
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = mStreamName;
    mCallback = std::move(callback);
    // Drops text left by an earlier failure, which would otherwise be given as the reason for this
    // one.
    TakeLastError("");
    try {
      mAudio.openStream(output ? &out : nullptr, input ? &in : nullptr, RTAUDIO_FLOAT64, sampleRate, &bufferFrames,
                        &RtAudioDriver::Callback, this, &options, &PrintAudioError);
    } catch (const RtAudioError& e) {
      error = e.getMessage();
      return false;
    }
    // An error handed to the callback does not throw, so a normal return proves nothing; the
    // stream's state decides.
    if (mAudio.isStreamOpen()) return true;
    error = TakeLastError("the audio stream could not be opened");
    return false;
  }

  bool StartStream(std::string& error) override
  {
    TakeLastError("");
    try {
      mAudio.startStream();
    } catch (const RtAudioError& e) {
      error = e.getMessage();
      return false;
    }
    if (mAudio.isStreamRunning()) return true;
    error = TakeLastError("the audio stream could not be started");
    return false;
  }

  bool IsStreamOpen() const override { return mAudio.isStreamOpen(); }
  bool IsStreamRunning() const override { return mAudio.isStreamRunning(); }

  // Stops without playing out what is still queued. Failures are only logged, and with no running
  // stream nothing happens.
  void AbortStream() override
  {
    try {
      if (mAudio.isStreamRunning()) mAudio.abortStream();
    } catch (const RtAudioError& e) {
      PrintAudioError(e.getType(), e.getMessage());
    }
  }

  void CloseStream() override
  {
    try {
      if (mAudio.isStreamOpen()) mAudio.closeStream();
    } catch (const RtAudioError& e) {
      PrintAudioError(e.getType(), e.getMessage());
    }
  }

  // Gives 0 when RtAudio throws instead of naming a rate.
  unsigned StreamSampleRate() override
  {
    try {
      return mAudio.getStreamSampleRate();
    } catch (const RtAudioError&) {
      return 0;
    }
  }

private:
  // Runs on the audio thread, so whatever mCallback does must finish within the buffer's time. The
  // pointer of a direction that was not opened is null. Returning 0 keeps the stream going.
  static int Callback(void* output, void* input, unsigned nFrames, double, RtAudioStreamStatus, void* user)
  {
    static_cast<RtAudioDriver*>(user)->mCallback(static_cast<double*>(output), static_cast<double*>(input),
                                                 int(nFrames));
    return 0;
  }

  RtAudio mAudio;
  std::string mStreamName;
  AudioCallbackFn mCallback;
};

// RtMidi has no PulseAudio API, so that driver type gets ALSA's MIDI, as does any other value but
// JACK.
RtMidi::Api MidiApi(unsigned driverType) { return driverType == kDriverJack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

// Serves both port directions. No port is skipped, so a name's position is the index OpenPort
// takes; an exception midway returns the names read so far.
template <typename Port>
std::vector<std::string> Names(Port& port)
{
  std::vector<std::string> names;
  try {
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(port.getPortName(i));
  } catch (const RtMidiError&) {
  }
  return names;
}

// The name labels the program's own end of the connection; index alone picks the port to connect
// to. The reason for a failure goes to stderr, the caller sees only false.
template <typename Port>
bool Open(Port& port, unsigned index, const std::string& name)
{
  try {
    port.openPort(index, name);
    return true;
  } catch (const RtMidiError& e) {
    std::fprintf(stderr, "MIDI: %s\n", e.getMessage().c_str());
    return false;
  }
}

class RtMidiInput : public MidiInput {
public:
  // The flags say what to ignore: SysEx and active sensing come through, timing messages such as
  // clock are dropped. The 100 limits RtMidi's queue, which is used only while no callback is set.
  RtMidiInput(RtMidi::Api api, const std::string& client) : mIn(api, client, 100) { mIn.ignoreTypes(false, true, false); }
  std::vector<std::string> PortNames() override { return Names(mIn); }
  bool OpenPort(unsigned index, const std::string& name) override { return Open(mIn, index, name); }
  void ClosePort() override { mIn.closePort(); }
  void SetCallback(std::function<void(const unsigned char*, size_t)> callback) override
  {
    // Stored before registering, because a message may arrive as soon as setCallback returns or
    // even earlier.
    mCallback = std::move(callback);
    mIn.setCallback(&RtMidiInput::OnMessage, this);
  }
  void CancelCallback() override { mIn.cancelCallback(); }

private:
  // Called on RtMidi's input thread. The bytes belong to RtMidi's vector, so a receiver that needs
  // them later must copy them; the time stamp is dropped.
  static void OnMessage(double, std::vector<unsigned char>* message, void* user)
  {
    if (message) static_cast<RtMidiInput*>(user)->mCallback(message->data(), message->size());
  }
  RtMidiIn mIn;
  std::function<void(const unsigned char*, size_t)> mCallback;
};

class RtMidiOutput : public MidiOutput {
public:
  RtMidiOutput(RtMidi::Api api, const std::string& client) : mOut(api, client) {}
  std::vector<std::string> PortNames() override { return Names(mOut); }
  bool OpenPort(unsigned index, const std::string& name) override { return Open(mOut, index, name); }
  void ClosePort() override { mOut.closePort(); }
  // A message that cannot be sent is logged and lost; the caller is not told.
  void Send(const unsigned char* bytes, size_t size) override
  {
    try {
      mOut.sendMessage(bytes, size);
    } catch (const RtMidiError& e) {
      std::fprintf(stderr, "MIDI: %s\n", e.getMessage().c_str());
    }
  }

private:
  RtMidiOut mOut;
};

class RtDeviceFactory : public DeviceFactory {
public:
  explicit RtDeviceFactory(std::string streamName) : mStreamName(std::move(streamName)) {}

  std::unique_ptr<AudioDriver> MakeAudio(unsigned driverType, std::string& error) override
  {
    RtAudio::Api api;
    switch (driverType) {
      case kDriverAlsa: api = RtAudio::LINUX_ALSA; break;
      case kDriverJack: api = RtAudio::UNIX_JACK; break;
      case kDriverPulse: api = RtAudio::LINUX_PULSE; break;
      // Returns before the constructor call, so api is set whenever it is used below.
      default: error = "unknown driver type"; return nullptr;
    }
    try {
      return std::make_unique<RtAudioDriver>(api, mStreamName);
    } catch (const RtAudioError& e) {
      error = e.getMessage();
      return nullptr;
    }
  }

  // Opens the MIDI client only; no port is connected until OpenPort.
  std::unique_ptr<MidiInput> MakeMidiInput(unsigned driverType, const std::string& client, std::string& error) override
  {
    try {
      return std::make_unique<RtMidiInput>(MidiApi(driverType), client);
    } catch (const RtMidiError& e) {
      error = e.getMessage();
      return nullptr;
    }
  }

  std::unique_ptr<MidiOutput> MakeMidiOutput(unsigned driverType, const std::string& client, std::string& error) override
  {
    try {
      return std::make_unique<RtMidiOutput>(MidiApi(driverType), client);
    } catch (const RtMidiError& e) {
      error = e.getMessage();
      return nullptr;
    }
  }

private:
  std::string mStreamName;
};

}  // namespace

std::unique_ptr<DeviceFactory> MakeRtDeviceFactory(const std::string& streamName)
{
  return std::make_unique<RtDeviceFactory>(streamName);
}

}  // namespace iplug
