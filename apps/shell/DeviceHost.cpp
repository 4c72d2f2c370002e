/*
 * Holds the one host of the process and takes it from the stored settings to a running stream.
 * Init reads the settings, makes the driver, lists its devices and opens the MIDI ports;
 * TryToChangeAudio then turns device names into ids, and InitAudio fits channels and rate for one
 * of the two program variants before the stream starts. The audio and MIDI callbacks hold a plain
 * pointer to the IPlugAPP object, so streams and ports have to end before it is freed. Device
 * lists are snapshots of the last probe, and a changed driver needs a new one.
 */
#include "DeviceHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ThreadName.h"
#include "platform/UserFolders.h"

namespace iplug {

namespace {

std::unique_ptr<IPlugAPPHost> gHost;

const char* const kPleaseCheck = "Please check the audio settings";

}  // namespace

IPlugAPPHost* IPlugAPPHost::Create(Setup setup)
{
  // The old host goes first, so its devices are released before the new plug-in is made. If that
  // plug-in cannot be made, the process is left without a host.
  Destroy();
  std::unique_ptr<IPlugAPPHost> host(new IPlugAPPHost(std::move(setup)));
  if (!host->mPlug) return nullptr;
  gHost = std::move(host);
  return gHost.get();
}

void IPlugAPPHost::Destroy()
{
  std::unique_ptr<IPlugAPPHost> host = std::move(gHost);
  host.reset();
}

IPlugAPPHost* IPlugAPPHost::Get() { return gHost.get(); }

// When no plug-in comes back, mApp stays null too; Create then drops the host, which is why the
// destructor checks both pointers.
IPlugAPPHost::IPlugAPPHost(Setup setup) : mSetup(std::move(setup))
{
  if (!mSetup.sleep) mSetup.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  if (mSetup.makePlug) mPlug = mSetup.makePlug();
  if (mPlug) mApp = std::make_unique<IPlugAPP>(*mPlug);
}

// The order matters: the stream and the MIDI input stop first because their callbacks use mApp,
// then the plug-in is deactivated while it still exists, and mApp, which was built on *mPlug, is
// freed before it.
IPlugAPPHost::~IPlugAPPHost()
{
  if (mApp) mApp->SetShuttingDown();
  CloseAudio();
  if (mMidiIn) {
    mMidiIn->CancelCallback();
    mMidiIn->ClosePort();
  }
  if (mMidiOut) mMidiOut->ClosePort();
  mMidiIn.reset();
  mMidiOut.reset();
  mAudio.reset();
  if (mPlug) mPlug->OnActivate(false);
  mApp.reset();
  mPlug.reset();
}

std::string IPlugAPPHost::DeviceName(const std::string& libraryName)
{
  // Only the first colon cuts: "A:B:1" becomes "B:1", and a name without a colon stays whole.
  const size_t colon = libraryName.find(':');
  return colon == std::string::npos ? libraryName : libraryName.substr(colon + 1);
}

// The position in this list is the driver type number, in the order of the DriverType enum, and
// the list's size is the upper bound for a valid type. Type 2 is therefore valid for the analyser
// and out of range for the other variant.
std::vector<std::string> IPlugAPPHost::DriverNames() const
{
  if (mSetup.identity.variant == AppVariant::Analyser) return {"ALSA", "JACK", "PulseAudio"};
  return {"ALSA", "JACK"};
}

// ---- Settings ---------------------------------------------------------------------------------------------------------

void IPlugAPPHost::ReadSettings()
{
  const std::string folder =
    mSetup.settingsFolder.empty() ? SettingsFolder(mSetup.identity) : mSetup.settingsFolder;
  mSettingsPath = folder + "/settings.ini";
  if (!kv::platform::FolderExists(folder)) {
    kv::platform::CreateFolders(folder);
  } else {
    std::string error;
    if (ReadSettingsFile(mSettingsPath, mSettings, error) == SettingsRead::Refused) {
      // Left as it is: only an OK in the settings dialog replaces what the user put there.
      if (mSetup.prompts) mSetup.prompts->ShowMessage("Error", error + "\n\nThe default settings are used.");
      return;
    }
  }
  // Reached with a new folder, a missing file or a file that was read. Since every key is written,
  // a file that lacked some keys gains them here.
  WriteSettings();
}

void IPlugAPPHost::WriteSettings()
{
  // The path is empty until ReadSettings has run, so an earlier call writes nothing.
  if (!mSettingsPath.empty()) WriteSettingsFile(mSettingsPath, mSettings);  // failures are not reported
}

// ---- Start-up ---------------------------------------------------------------------------------------------------------

bool IPlugAPPHost::Init()
{
  // The settings come first because they name the driver, and the driver comes before the probe
  // that asks it for devices. A failed driver does not end the start-up: the device lists are then
  // just empty.
  ReadSettings();
  TryToChangeAudioDriverType();
  ProbeAudioDevices();
  // With both ports "off" no MIDI client is made at all, and the two selections below return at
  // once.
  if (mSettings.midiInput != "off" || mSettings.midiOutput != "off") {
    InitMidi();
    ProbeMidiDevices();
  }
  SelectMidiDevice(MidiDirection::Input, mSettings.midiInput);
  SelectMidiDevice(MidiDirection::Output, mSettings.midiOutput);
  // InitMidi makes both clients even if only one port is configured; the one without an open port
  // is dropped here.
  CloseUnusedMidiClients();
  // The plug-in hears of every parameter's value before it is activated.
  for (int i = 0; i < mPlug->NParams(); ++i) mPlug->OnParamChange(i, kReset);
  mPlug->OnActivate(true);
  return true;
}

void IPlugAPPHost::Idle()
{
  mPlug->RunIdle();
  // The queue is drained even without an open output port; those messages are dropped rather than
  // sent late when a port opens.
  mApp->DrainMidiOutput([this](const uint8_t* bytes, size_t size) {
    if (mMidiOut && mMidiOutOpen) mMidiOut->Send(bytes, size);
  });
}

// ---- Audio ------------------------------------------------------------------------------------------------------------

bool IPlugAPPHost::TryToChangeAudioDriverType()
{
  // The stream ends and the old driver is freed before the next one is made, so two drivers never
  // exist side by side in this host.
  CloseAudio();
  mAudio.reset();
  if (NoIO()) return true;
  const unsigned known = unsigned(DriverNames().size());
  if (mSettings.driverType >= known || !mSetup.devices) return false;  // the program runs without audio
  std::string error;
  mAudio = mSetup.devices->MakeAudio(mSettings.driverType, error);
  if (!mAudio) mLastError = error;
  // Done even if the audio driver could not be made, since the MIDI system follows the configured
  // type and not the driver object.
  ReopenMidiForDriver();
  return mAudio != nullptr;
}

// MIDI runs on JACK with the JACK driver and on the ALSA sequencer otherwise: a change between the two makes the
// MIDI objects again and selects the configured ports among the new ones.
void IPlugAPPHost::ReopenMidiForDriver()
{
  if (!mMidiIn && !mMidiOut) return;
  // Only the JACK side counts: going from type 0 to 2 compares false with false and keeps the MIDI
  // objects, while 0 to 1 makes them again.
  if ((mMidiDriverType == kDriverJack) == (mSettings.driverType == kDriverJack)) return;
  if (mMidiIn) {
    mMidiIn->CancelCallback();
    mMidiIn->ClosePort();
  }
  if (mMidiOut) mMidiOut->ClosePort();
  mMidiIn.reset();
  mMidiOut.reset();
  mMidiInOpen = mMidiOutOpen = false;
  mMidiInputNames.clear();
  mMidiOutputNames.clear();
  // With both objects gone, InitMidi takes over the new driver type; the name lists must be filled
  // again before a port can be selected by name.
  InitMidi();
  ProbeMidiDevices();
  SelectMidiDevice(MidiDirection::Input, mSettings.midiInput);
  SelectMidiDevice(MidiDirection::Output, mSettings.midiOutput);
  if (!mListingMidi) CloseUnusedMidiClients();
}

void IPlugAPPHost::ProbeAudioDevices()
{
  // Everything is cleared first, so without a driver the lists are empty and no default is left
  // over from the old one.
  mAllDevices.clear();
  mInputDevices.clear();
  mOutputDevices.clear();
  mDefaultInput.reset();
  mDefaultOutput.reset();
  if (!mAudio) return;
  mAllDevices = mAudio->Devices();
  // A device with both directions lands in both lists. If several claim to be the default, the
  // first one counts.
  for (const AudioDeviceInfo& d : mAllDevices) {
    if (d.inputs > 0) mInputDevices.push_back(d);
    if (d.outputs > 0) mOutputDevices.push_back(d);
    if (d.isDefaultInput && !mDefaultInput) mDefaultInput = d.id;
    if (d.isDefaultOutput && !mDefaultOutput) mDefaultOutput = d.id;
  }
}

// Compares the shortened names, and the first match wins when two devices share one. The pointer
// leads into mAllDevices and is valid only until the next probe.
const AudioDeviceInfo* IPlugAPPHost::FindDevice(const std::string& name) const
{
  for (const AudioDeviceInfo& d : mAllDevices)
    if (DeviceName(d.name) == name) return &d;
  return nullptr;
}

// Finds the configured devices, falls back to the defaults and opens the stream. A replaced name
// is stored in the settings; if either device is still missing, the user is told and no stream is
// opened.
bool IPlugAPPHost::TryToChangeAudio()
{
  if (NoIO()) return true;
  auto byId = [this](unsigned id) -> const AudioDeviceInfo* {
    for (const AudioDeviceInfo& d : mAllDevices)
      if (d.id == id) return &d;
    return nullptr;
  };
  // One JACK server serves both directions, so the input follows the output.
  const bool followOutput = mSettings.driverType == kDriverJack;
  const AudioDeviceInfo* in = FindDevice(followOutput ? mSettings.audioOutput : mSettings.audioInput);
  const AudioDeviceInfo* out = FindDevice(mSettings.audioOutput);
  bool rewrite = false, failed = false;
  if (!in) {
    // The lookup also assigns, so a default id that is not in the list leaves the pointer null and
    // counts as a failure.
    if (mDefaultInput && (in = byId(*mDefaultInput))) {
      if (!mInputDevices.empty()) mSettings.audioInput = DeviceName(in->name);
      rewrite = true;
    } else {
      failed = true;
    }
  }
  if (!out) {
    if (mDefaultOutput && (out = byId(*mDefaultOutput))) {
      if (!mOutputDevices.empty()) mSettings.audioOutput = DeviceName(out->name);
      rewrite = true;
    } else {
      failed = true;
    }
  }
  // The input the stream opens is the one the settings (and the analyser's log) name.
  if (followOutput && in && DeviceName(in->name) != mSettings.audioInput) {
    // Example: the settings name input "A" and output "B" under JACK. The lookup above found "B"
    // for both directions, so the stored input becomes "B" too.
    mSettings.audioInput = DeviceName(in->name);
    rewrite = true;
  }
  if (rewrite) WriteSettings();
  if (failed && mSetup.prompts) mSetup.prompts->ShowMessage("Error", MissingDeviceText(!in, !out));
  if (in && out) return InitAudio(in->id, out->id, mSettings.sampleRate, mSettings.bufferSize);
  return false;
}

// Which device of which driver is missing, and how to start without one: a musician's computer without the
// configured card must not be left with a bare "check the settings".
std::string IPlugAPPHost::MissingDeviceText(bool inputMissing, bool outputMissing) const
{
  const std::vector<std::string> drivers = DriverNames();
  // A type from the file may lie beyond the list; it is then shown by its number, as in "driver
  // 7".
  const std::string driver = mSettings.driverType < drivers.size() ? drivers[mSettings.driverType]
                                                                   : "driver " + std::to_string(mSettings.driverType);
  std::string text = std::string(kPleaseCheck) + "\n\n";
  if (!mAudio) {
    text += driver + " cannot be used" + (mLastError.empty() ? "" : ": " + mLastError) + ".";
  } else {
    // The widest cause is named first: no device of that kind at all, then no default to fall back
    // on, then a configured name that is not listed.
    const auto missing = [&](const std::string& kind, const std::string& name, bool anyListed) {
      if (!anyListed) return driver + " offers no " + kind + " device.";
      if (name.empty()) return driver + " names no default " + kind + " device.";
      return "The " + kind + " device \"" + name + "\" is not there on " + driver + ".";
    };
    const bool followOutput = mSettings.driverType == kDriverJack;
    // Under JACK the input was looked up by the output's name, so the message has to give that
    // name, and an output device is enough to count as listed.
    if (inputMissing)
      text += missing("input", followOutput ? mSettings.audioOutput : mSettings.audioInput,
                      !mInputDevices.empty() || (followOutput && !mOutputDevices.empty()));
    if (inputMissing && outputMissing) text += "\n";
    if (outputMissing) text += missing("output", mSettings.audioOutput, !mOutputDevices.empty());
  }
  return text + "\n\nTo run without audio, start the program with --no-io.";
}

void IPlugAPPHost::CloseAudio()
{
  // Nothing to do without an open stream, so callers need not check before calling this.
  if (!mAudio || !mAudio->IsStreamOpen()) return;
  if (mAudio->IsStreamRunning()) {
    // The callback is asked to finish and keeps running meanwhile, so the stream may be aborted
    // only after Ended or the time limit. At 10 ms a poll and 1000 ms in all, that is at most 100
    // sleeps on the calling thread.
    mApp->BeginEnding();
    // A device that stopped calling back must not hold the program: after a while the stream is aborted anyway.
    for (int waited = 0; !mApp->Ended() && waited < kCloseWaitMs; waited += kClosePollMs) mSetup.sleep(kClosePollMs);
    mAudio->AbortStream();
  }
  mAudio->CloseStream();
  mStreamInputs = mStreamOutputs = 0;
}

void IPlugAPPHost::ResetPlug(double sampleRate)
{
  mSampleRate = sampleRate;
  // The plug-in is told the wrapper's fixed sub-block and not the device's buffer size, so a
  // different buffer size alone does not change what it prepares for.
  mPlug->SetSampleRateAndBlockSize(sampleRate, IPlugAPP::kSubBlock);
  mPlug->OnReset();
}

bool IPlugAPPHost::InitAudio(unsigned inputId, unsigned outputId, unsigned sampleRate, unsigned bufferSize)
{
  CloseAudio();
  if (!mAudio) return false;
  const AudioDeviceInfo *in = nullptr, *out = nullptr;
  // Ids are looked up in the last probe; one that is not in it gives false, after the old stream
  // has already been closed.
  for (const AudioDeviceInfo& d : mAllDevices) {
    if (d.id == inputId && !in) in = &d;
    if (d.id == outputId && !out) out = &d;
  }
  if (!in || !out) return false;
  // Copies: the device list may be probed again while the stream runs.
  const AudioDeviceInfo input = *in, output = *out;
  return mSetup.identity.variant == AppVariant::Analyser ? InitAudioAnalyser(input, output, sampleRate, bufferSize)
                                                          : InitAudioMix(input, output, sampleRate, bufferSize);
}

// Opens the stream and prepares the plug-in and the wrapper for it; the stream begins to run only
// in Started. A null side means that direction is not opened.
bool IPlugAPPHost::OpenAndStart(const StreamChannels* output, const StreamChannels* input, unsigned sampleRate,
                                unsigned bufferSize, std::string& error)
{
  if (!output && !input) {
    error = "the devices have no channels to open";
    return false;
  }
  mBufferSize = bufferSize;
  ResetPlug(sampleRate);
  // Passed by reference: the request goes in and the device's own choice comes back, which is why
  // mBufferSize is set again after opening.
  unsigned frames = bufferSize;
  IPlugAPP* app = mApp.get();
  // The audio library's thread would show the program's name: it names itself, once, with its job.
  auto callback = [app, nameThread = kv::platform::NameOnFirstCall(
                            kv::platform::ThreadName(mSetup.identity.displayName, "Audio"))](
                      double* out, double* in, int n) mutable {
    nameThread();
    app->AudioCallback(out, in, n);
  };
  if (!mAudio->OpenStream(output, input, sampleRate, frames, std::move(callback), error)) {
    mAudio->CloseStream();
    return false;
  }
  mBufferSize = frames;
  const unsigned actual = mAudio->StreamSampleRate();
  // Asked for 44100 but running at 48000, the device wins: the setting and the plug-in both move
  // to 48000. A reported 0 keeps the requested rate.
  if (actual != 0 && actual != sampleRate) {
    mSettings.sampleRate = actual;
    ResetPlug(actual);
  }
  mStreamInputs = input ? int(input->channels) : 0;
  mStreamOutputs = output ? int(output->channels) : 0;
  // Has to come after opening, when the real frame count is known, and before Started lets the
  // callback run.
  mApp->PrepareStream(mStreamInputs, mStreamOutputs, int(frames));
  return true;
}

bool IPlugAPPHost::Started()
{
  std::string error;
  if (!mAudio->StartStream(error)) {
    mLastError = error;
    mAudio->CloseStream();
    mStreamInputs = mStreamOutputs = 0;
    return false;
  }
  mLastError.clear();
  // Copied only after a successful start, so a failed attempt leaves the record of the last
  // settings that ran.
  mActiveSettings = mSettings;
  return true;
}

bool IPlugAPPHost::InitAudioAnalyser(const AudioDeviceInfo& in, const AudioDeviceInfo& out, unsigned sampleRate,
                                     unsigned bufferSize)
{
  const unsigned nIn = in.inputs, nOutDev = out.outputs;
  // The setting counts from 1 and the stream from 0; 0 is treated like 1, and a channel past the
  // end becomes the last one. Example: input1 = 5 on a device with 2 inputs gives min(1, 4) = 1,
  // which leaves one channel to open.
  const unsigned firstIn = nIn == 0 ? 0 : std::min(nIn - 1, mSettings.input1 == 0 ? 0 : mSettings.input1 - 1);
  const unsigned firstOut =
    nOutDev == 0 ? 0 : std::min(nOutDev - 1, mSettings.output1 == 0 ? 0 : mSettings.output1 - 1);
  StreamChannels input{in.id, nIn == 0 ? 0 : std::min(nIn - firstIn, unsigned(mPlug->MaxNInputChannels())), firstIn};
  StreamChannels output{out.id,
                        nOutDev == 0 ? 0 : std::min(nOutDev - firstOut, unsigned(mPlug->MaxNOutputChannels())),
                        firstOut};
  // A device with a single rate cannot be asked for another, so its rate replaces the configured
  // one.
  if (in.inputs > 0 && in.ReportsCurrentRate()) sampleRate = mSettings.sampleRate = in.sampleRates[0];
  // The analyser listens: its stream is input only when it has an input, output only otherwise.
  if (input.channels > 0) output.channels = 0;
  std::string error;
  bool opened = OpenAndStart(output.channels ? &output : nullptr, input.channels ? &input : nullptr, sampleRate,
                             bufferSize, error);
  // A device may refuse many channels yet accept a pair, so the second attempt asks for two at
  // most, from the same first channel.
  if (!opened && input.channels > 2) {
    mLastError = error;
    input.channels = std::min(nIn - firstIn, 2u);
    opened = OpenAndStart(nullptr, &input, sampleRate, bufferSize, error);
  }
  if (!opened) {
    mLastError = error;
    return false;
  }
  return Started();
}

bool IPlugAPPHost::InitAudioMix(const AudioDeviceInfo& in, const AudioDeviceInfo& out, unsigned sampleRate,
                                unsigned bufferSize)
{
  // The output decides the rate here, and the input has to fit it.
  if (out.ReportsCurrentRate()) sampleRate = mSettings.sampleRate = out.sampleRates[0];
  // The input joins if it is the same device, offers a choice of rates, or has the output's rate
  // as its only one. With the output at 48000 and an input fixed at 44100, the input gets 0
  // channels and the output opens alone.
  const bool inputFits = in.id == out.id || !in.ReportsCurrentRate() || in.sampleRates[0] == sampleRate;
  // Channels fitted to the devices: a mono device opens with one channel instead of failing.
  StreamChannels input{in.id, inputFits ? std::min(in.inputs, unsigned(mPlug->MaxNInputChannels())) : 0, 0};
  StreamChannels output{out.id, std::min(out.outputs, unsigned(mPlug->MaxNOutputChannels())), 0};
  std::string error;
  bool opened = OpenAndStart(output.channels ? &output : nullptr, input.channels ? &input : nullptr, sampleRate,
                             bufferSize, error);
  // An input the device refuses must not silence the output.
  if (!opened && input.channels > 0 && output.channels > 0)
    opened = OpenAndStart(&output, nullptr, sampleRate, bufferSize, error);
  if (!opened) {
    mLastError = error;
    return false;
  }
  return Started();
}

// ---- MIDI -------------------------------------------------------------------------------------------------------------

bool IPlugAPPHost::InitMidi()
{
  if (NoIO() || !mSetup.devices) return true;
  // The type is taken over only when neither object exists, so an object added later joins the
  // same MIDI system as its partner.
  if (!mMidiIn && !mMidiOut) mMidiDriverType = mSettings.driverType;
  std::string error;
  if (!mMidiIn) {
    mMidiIn = mSetup.devices->MakeMidiInput(mMidiDriverType, "RtMidi Input Client", error);
    if (!mMidiIn) return false;
    IPlugAPP* app = mApp.get();
    mMidiIn->SetCallback([app, nameThread = kv::platform::NameOnFirstCall(
                                   kv::platform::ThreadName(mSetup.identity.displayName, "MidiIn"))](
                             const unsigned char* bytes, size_t size) mutable {
      nameThread();
      app->OnMidiInput(bytes, size);
    });
  }
  if (!mMidiOut) mMidiOut = mSetup.devices->MakeMidiOutput(mMidiDriverType, "RtMidi Output Client", error);
  return mMidiOut != nullptr;
}

void IPlugAPPHost::OpenMidiClients()
{
  // Set before anything is made: while it is true, a driver change keeps both clients so that the
  // ports can still be listed.
  mListingMidi = true;
  if (mMidiIn && mMidiOut) return;
  if (InitMidi()) ProbeMidiDevices();
}

void IPlugAPPHost::CloseUnusedMidiClients()
{
  mListingMidi = false;
  if (mMidiIn && !mMidiInOpen) {
    // The callback is cancelled before the object that calls it is freed.
    mMidiIn->CancelCallback();
    mMidiIn.reset();
  }
  if (mMidiOut && !mMidiOutOpen) mMidiOut.reset();
}

void IPlugAPPHost::ProbeMidiDevices()
{
  // Both lists are filled together or left as they were. Entry 0 is "off", so port 0 of the
  // library is entry 1.
  if (!mMidiIn || !mMidiOut) return;
  mMidiInputNames = {"off"};
  mMidiOutputNames = {"off"};
  for (std::string& name : mMidiIn->PortNames()) mMidiInputNames.push_back(std::move(name));
  for (std::string& name : mMidiOut->PortNames()) mMidiOutputNames.push_back(std::move(name));
}

bool IPlugAPPHost::SelectMidiDevice(MidiDirection direction, const std::string& nameIn)
{
  const std::string name = nameIn;  // it may be the setting that is changed below
  const bool input = direction == MidiDirection::Input;
  if (input ? !mMidiIn : !mMidiOut) {
    if (name == "off") return true;  // no client, nothing open
    if (NoIO() || !InitMidi()) return false;
    ProbeMidiDevices();
  }
  const std::vector<std::string>& names = input ? mMidiInputNames : mMidiOutputNames;
  int index = -1;
  if (name == "off") {
    index = 0;
  } else {
    // Starts after the "off" entry; of several ports with the same name the first is taken.
    for (size_t i = 1; i < names.size(); ++i)
      if (names[i] == name) {
        index = int(i);
        break;
      }
  }
  // A configured port that is gone turns the setting to "off" and saves it, so the port is not
  // taken up again by itself when it returns.
  if (index < 0) {
    (input ? mSettings.midiInput : mSettings.midiOutput) = "off";
    WriteSettings();
    index = 0;
  }
  if (input) {
    mMidiIn->ClosePort();
    // The list index is one ahead of the library's: entry 3 opens port 2, and entry 0 only closes.
    // The flag keeps whether the port opened, and CloseUnusedMidiClients goes by it.
    mMidiInOpen = index > 0 && mMidiIn->OpenPort(unsigned(index - 1), "RtMidi Input");
  } else {
    mMidiOut->ClosePort();
    mMidiOutOpen = index > 0 && mMidiOut->OpenPort(unsigned(index - 1), "RtMidi Output");
  }
  return true;
}

// ---- The analyser's audio page ----------------------------------------------------------------------------------------

int IPlugAPPHost::GetInputChannelCount(const std::string& name) const
{
  // Searches the input-capable devices only; an unknown name gives 0.
  for (const AudioDeviceInfo& d : mInputDevices)
    if (DeviceName(d.name) == name) return int(d.inputs);
  return 0;
}

std::vector<std::string> IPlugAPPHost::GetInputDeviceNames() const
{
  std::vector<std::string> names;
  for (const AudioDeviceInfo& d : mInputDevices) names.push_back(DeviceName(d.name));
  return names;
}

bool IPlugAPPHost::SetAudioDriverType(int type)
{
  if (type < 0 || type >= int(DriverNames().size())) return false;
  // The same type counts as done only while its driver exists, so choosing it again retries one
  // that failed.
  if (unsigned(type) == mSettings.driverType && mAudio) return true;
  mSettings.driverType = unsigned(type);
  if (!TryToChangeAudioDriverType()) return false;
  ProbeAudioDevices();
  // Takes the default device, else the first in the list, else an empty name. The device names of
  // the old driver mean nothing to the new one, so the choice is made afresh.
  auto pick = [](const std::vector<AudioDeviceInfo>& list, const std::optional<unsigned>& def) -> std::string {
    for (const AudioDeviceInfo& d : list)
      if (def && d.id == *def) return DeviceName(d.name);
    return list.empty() ? std::string() : DeviceName(list.front().name);
  };
  mSettings.audioInput = pick(mInputDevices, mDefaultInput);
  if (mSettings.driverType == kDriverJack)
    mSettings.audioOutput = mSettings.audioInput;
  else if (!mOutputDevices.empty())
    mSettings.audioOutput = pick(mOutputDevices, mDefaultOutput);
  // The old channel pair may not exist on the new device, so both directions go back to channels 1
  // and 2.
  mSettings.input1 = mSettings.output1 = 1;
  mSettings.input2 = mSettings.output2 = 2;
  WriteSettings();
  return TryToChangeAudio();
}

bool IPlugAPPHost::SelectInputDevice(const std::string& name, int firstChannel)
{
  mSettings.audioInput = name;
  // TryToChangeAudio looks up both directions by the output's name under JACK; without this line
  // the new input would be replaced by the old output.
  if (mSettings.driverType == kDriverJack) mSettings.audioOutput = name;
  // Counts from 1: 3 selects channels 3 and 4, and 0 or less becomes 1 and 2.
  mSettings.input1 = unsigned(std::max(1, firstChannel));
  mSettings.input2 = mSettings.input1 + 1;
  WriteSettings();
  return TryToChangeAudio();
}

}  // namespace iplug
