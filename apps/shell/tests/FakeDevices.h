/*
 * Lets a test play the hardware's part without any thread or real device. The factory builds each
 * fake, fills it from what the test set beforehand, gives it away as a unique_ptr and keeps a raw
 * pointer through which the test reaches it afterwards. Audio moves only when the test calls Pump,
 * which runs the callback stored by OpenStream on the calling thread, and only after StartStream.
 * The MIDI fakes report their own destruction to the factory, so the factory must outlive them.
 */
#pragma once
// Devices for the host's tests: a driver whose stream the test runs callback by callback, MIDI ports that record,
// and message boxes that are answered and remembered.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Devices.h"
#include "ShellPrompts.h"

namespace iplug::test {

// The channel sets are copied because OpenStream gets them as pointers; the two flags tell a
// missing side from a default one.
struct OpenCall {
  bool hasOutput = false, hasInput = false;
  StreamChannels output, input;
  unsigned sampleRate = 0, bufferFrames = 0;
};

class FakeAudioDriver : public AudioDriver {
public:
  std::vector<AudioDeviceInfo> devices;
  std::vector<OpenCall> opens;
  bool refuseInput = false;     // OpenStream fails whenever an input is asked for
  unsigned actualRate = 0;      // a rate the stream runs at instead of the asked one (0: as asked)
  unsigned chosenFrames = 0;    // a buffer size the device picks instead (0: as asked)
  bool stalled = false;         // the device stops calling back
  // Every AbortStream call counts, even with nothing running, but a close counts only if the
  // stream was open.
  int aborts = 0, closes = 0;

  std::vector<AudioDeviceInfo> Devices() override { return devices; }
  bool OpenStream(const StreamChannels* output, const StreamChannels* input, unsigned sampleRate,
                  unsigned& bufferFrames, AudioCallbackFn callback, std::string& error) override
  {
    OpenCall call;
    call.hasOutput = output != nullptr;
    call.hasInput = input != nullptr;
    if (output) call.output = *output;
    if (input) call.input = *input;
    call.sampleRate = sampleRate;
    call.bufferFrames = bufferFrames;
    // Recorded before the refusal below, so failed attempts show up in the list too.
    opens.push_back(call);
    if (input && refuseInput) {
      error = "input refused";
      return false;
    }
    // The caller reads the size back through the reference: asked for 512 with chosenFrames 256,
    // it sees 256 and Pump runs 256 frames, while the recorded call still says 512.
    if (chosenFrames) bufferFrames = chosenFrames;
    mFrames = bufferFrames;
    mRate = actualRate ? actualRate : sampleRate;
    mCallback = std::move(callback);
    mInputs = input ? input->channels : 0;
    mOutputs = output ? output->channels : 0;
    mOpen = true;
    return true;
  }
  // Starting without a successful OpenStream returns false and leaves the error text untouched.
  bool StartStream(std::string&) override { return mRunning = mOpen; }
  bool IsStreamOpen() const override { return mOpen; }
  bool IsStreamRunning() const override { return mRunning; }
  // The stream stays open, so StartStream can run it again without another OpenStream.
  void AbortStream() override
  {
    ++aborts;
    mRunning = false;
  }
  void CloseStream() override
  {
    if (mOpen) ++closes;
    mOpen = mRunning = false;
  }
  unsigned StreamSampleRate() override { return mRate; }

  // One device callback (unless stalled); returns the output buffer.
  std::vector<double> Pump(const std::vector<double>& input = {})
  {
    std::vector<double> in = input;
    // Only an empty input is filled with silence; a given one must hold at least channels times
    // frames samples, such as 128 for 2 channels of 64 frames.
    if (in.empty()) in.assign(size_t(mInputs) * mFrames, 0.0);
    // Zeroed at full size, so a stopped or stalled stream returns silence, not an empty buffer.
    std::vector<double> out(size_t(mOutputs) * mFrames, 0.0);
    if (mRunning && !stalled) mCallback(out.data(), mInputs ? in.data() : nullptr, int(mFrames));
    return out;
  }
  unsigned Frames() const { return mFrames; }

private:
  AudioCallbackFn mCallback;
  unsigned mFrames = 0, mRate = 0, mInputs = 0, mOutputs = 0;
  bool mOpen = false, mRunning = false;
};

class FakeMidiInput : public MidiInput {
public:
  ~FakeMidiInput() override
  {
    if (onGone) onGone();
  }
  std::function<void()> onGone;
  std::vector<std::string> ports;
  int openIndex = -1;
  // The test calls this to deliver a message; it is empty before SetCallback and after
  // CancelCallback, and calling it then throws.
  std::function<void(const unsigned char*, size_t)> callback;
  std::vector<std::string> PortNames() override { return ports; }
  bool OpenPort(unsigned index, const std::string&) override
  {
    openIndex = int(index);
    return true;
  }
  void ClosePort() override { openIndex = -1; }
  void SetCallback(std::function<void(const unsigned char*, size_t)> cb) override { callback = std::move(cb); }
  void CancelCallback() override { callback = nullptr; }
};

class FakeMidiOutput : public MidiOutput {
public:
  ~FakeMidiOutput() override
  {
    if (onGone) onGone();
  }
  std::function<void()> onGone;
  std::vector<std::string> ports;
  int openIndex = -1;
  std::vector<std::vector<unsigned char>> sent;
  std::vector<std::string> PortNames() override { return ports; }
  bool OpenPort(unsigned index, const std::string&) override
  {
    openIndex = int(index);
    return true;
  }
  void ClosePort() override { openIndex = -1; }
  void Send(const unsigned char* bytes, size_t size) override { sent.emplace_back(bytes, bytes + size); }
};

// Hands out drivers that the test prepared; it keeps a view of the last ones it gave (a MIDI one while it lives).
class FakeDeviceFactory : public DeviceFactory {
public:
  // Runs before the caller gets the driver, so the device list is in place for its first query.
  std::function<void(FakeAudioDriver&, unsigned driverType)> prepareAudio;
  std::vector<std::string> midiInPorts, midiOutPorts;
  bool midiFails = false;
  // Per driver type, in place of the three above (JACK's graph has other ports than the ALSA sequencer).
  struct MidiPorts {
    std::vector<std::string> in, out;
    bool fails = false;
  };
  std::map<unsigned, MidiPorts> midiByType;
  FakeAudioDriver* audio = nullptr;
  FakeMidiInput* midiIn = nullptr;
  FakeMidiOutput* midiOut = nullptr;
  std::vector<unsigned> madeTypes;

  std::unique_ptr<AudioDriver> MakeAudio(unsigned driverType, std::string&) override
  {
    auto driver = std::make_unique<FakeAudioDriver>();
    if (prepareAudio) prepareAudio(*driver, driverType);
    audio = driver.get();
    madeTypes.push_back(driverType);
    return driver;
  }
  // Input requests alone are noted here, failed ones included.
  std::vector<unsigned> midiTypes;
  std::unique_ptr<MidiInput> MakeMidiInput(unsigned driverType, const std::string&, std::string& error) override
  {
    midiTypes.push_back(driverType);
    const auto typed = midiByType.find(driverType);
    // An entry for the type wins outright: with its fails left false, the input is made even if
    // midiFails is true.
    if (typed != midiByType.end() ? typed->second.fails : midiFails) {
      error = "no sequencer";
      return nullptr;
    }
    auto in = std::make_unique<FakeMidiInput>();
    in->ports = typed != midiByType.end() ? typed->second.in : midiInPorts;
    midiIn = in.get();
    in->onGone = [this, p = in.get()] {
      // A newer input may already have taken the pointer when an older one dies; the comparison
      // keeps the newer one reachable.
      if (midiIn == p) midiIn = nullptr;
    };
    return in;
  }
  std::unique_ptr<MidiOutput> MakeMidiOutput(unsigned driverType, const std::string&, std::string&) override
  {
    // Neither fails flag is looked at here, so an output is made even where the input fails.
    auto out = std::make_unique<FakeMidiOutput>();
    const auto typed = midiByType.find(driverType);
    out->ports = typed != midiByType.end() ? typed->second.out : midiOutPorts;
    midiOut = out.get();
    out->onGone = [this, p = out.get()] {
      if (midiOut == p) midiOut = nullptr;
    };
    return out;
  }
};

class RecordingPrompts : public ShellPrompts {
public:
  // Messages and questions share one list, in the order they came.
  std::vector<std::pair<std::string, std::string>> shown;
  bool answer = false;
  void ShowMessage(const std::string& title, const std::string& text) override { shown.emplace_back(title, text); }
  bool AskYesNo(const std::string& title, const std::string& text) override
  {
    shown.emplace_back(title, text);
    return answer;
  }
};

inline AudioDeviceInfo Device(unsigned id, std::string name, unsigned in, unsigned out, bool def = false,
                              std::vector<unsigned> rates = {44100, 48000, 96000})
{
  AudioDeviceInfo d;
  d.id = id;
  d.name = std::move(name);
  d.inputs = in;
  d.outputs = out;
  // A default device is default only in directions it has: 0 inputs and 2 outputs with def set
  // give a default output alone.
  d.isDefaultInput = def && in > 0;
  d.isDefaultOutput = def && out > 0;
  d.sampleRates = std::move(rates);
  return d;
}

}  // namespace iplug::test
