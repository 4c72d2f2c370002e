#pragma once
// IPlugAPPHost: the program's owner of the plug-in and of the audio and MIDI devices. It keeps the settings (and
// settings.ini), finds the devices, opens and restarts the stream that drives the plug-in through IPlugAPP, opens
// the MIDI ports and tells the user when the configured devices are gone. One per process; main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppIdentity.h"
#include "AppSettings.h"
#include "CommandLine.h"
#include "Devices.h"
#include "ShellPrompts.h"
#include "kit/app/IPlugAPP.h"

namespace iplug {

class IPlugAPPHost {
public:
  struct Setup {
    AppIdentity identity;
    CommandLine commandLine;
    std::function<std::unique_ptr<Plugin>()> makePlug;
    DeviceFactory* devices = nullptr;  // not owned
    ShellPrompts* prompts = nullptr;   // not owned
    std::string settingsFolder;        // empty: the program's own (SettingsFolder)
    // Waits between the polls of a closing stream; tests count instead of sleeping.
    std::function<void(int ms)> sleep;
  };
  // Waits this long for the last faded buffer of a closing stream before aborting it.
  static constexpr int kCloseWaitMs = 1000;
  static constexpr int kClosePollMs = 10;

  // Creates the host and its plug-in and makes it the process's host; a host made before is destroyed. Null when
  // the plug-in could not be made.
  static IPlugAPPHost* Create(Setup setup);
  // Clears the process's host pointer, then destroys the host.
  static void Destroy();
  static IPlugAPPHost* Get();
  ~IPlugAPPHost();

  Plugin& GetPlug() { return *mPlug; }
  IPlugAPP& GetWrapper() { return *mApp; }
  const AppIdentity& Identity() const { return mSetup.identity; }
  bool NoIO() const { return mSetup.commandLine.noIO || !mSetup.commandLine.screenshotPath.empty(); }
  const std::string& ScreenshotPath() const { return mSetup.commandLine.screenshotPath; }
  const std::string& SettingsPath() const { return mSettingsPath; }

  // ---- Operations ---------------------------------------------------------------------------------------------------
  // Settings, driver, devices, MIDI ports; resets and activates the plug-in. The program then calls TryToChangeAudio.
  bool Init();
  bool TryToChangeAudioDriverType();
  void ProbeAudioDevices();
  bool TryToChangeAudio();
  bool InitAudio(unsigned inputId, unsigned outputId, unsigned sampleRate, unsigned bufferSize);
  void CloseAudio();
  bool InitMidi();
  void ProbeMidiDevices();
  // A MIDI object is a client of the MIDI system (with JACK, one in the server's graph), so one exists only while its
  // port is open or the settings dialog lists the ports: the dialog opens both for its lists and closes the unused
  // ones when it ends.
  void OpenMidiClients();
  void CloseUnusedMidiClients();
  enum class MidiDirection { Input, Output };
  bool SelectMidiDevice(MidiDirection direction, const std::string& name);
  void WriteSettings();
  // Main thread, from the program's idle timer: MIDI the plug-in sent goes out.
  void Idle();

  // ---- The analyser's audio page ------------------------------------------------------------------------------------
  int GetInputChannelCount(const std::string& name) const;
  std::vector<std::string> GetInputDeviceNames() const;
  // JACK and the other drivers have no control panel of their own.
  void ShowAsioControlPanel() {}
  bool SetAudioDriverType(int type);
  bool SelectInputDevice(const std::string& name, int firstChannel);

  // ---- State --------------------------------------------------------------------------------------------------------
  AudioMidiSettings mSettings;
  AudioMidiSettings mDialogCopy;
  AudioMidiSettings mActiveSettings;
  double SampleRate() const { return mSampleRate; }
  unsigned BufferSize() const { return mBufferSize; }
  const std::string& LastError() const { return mLastError; }
  bool HasAudioDriver() const { return mAudio != nullptr; }
  bool StreamRunning() const { return mAudio && mAudio->IsStreamRunning(); }
  int StreamInputs() const { return mStreamInputs; }
  int StreamOutputs() const { return mStreamOutputs; }
  // Probed devices: input-capable and output-capable ones, in the library's order.
  const std::vector<AudioDeviceInfo>& InputDevices() const { return mInputDevices; }
  const std::vector<AudioDeviceInfo>& OutputDevices() const { return mOutputDevices; }
  const std::vector<std::string>& MidiInputNames() const { return mMidiInputNames; }
  const std::vector<std::string>& MidiOutputNames() const { return mMidiOutputNames; }
  bool HasMidi() const { return mMidiIn && mMidiOut; }
  // The device's name as the lists show it: the library's name without everything up to its first colon.
  static std::string DeviceName(const std::string& libraryName);
  // The driver types this program offers and their names.
  std::vector<std::string> DriverNames() const;
  const AudioDeviceInfo* FindDevice(const std::string& name) const;

private:
  explicit IPlugAPPHost(Setup setup);
  void ReadSettings();
  void ResetPlug(double sampleRate);
  std::string MissingDeviceText(bool inputMissing, bool outputMissing) const;
  bool OpenAndStart(const StreamChannels* output, const StreamChannels* input, unsigned sampleRate,
                    unsigned bufferSize, std::string& error);
  bool InitAudioAnalyser(const AudioDeviceInfo& in, const AudioDeviceInfo& out, unsigned sampleRate,
                         unsigned bufferSize);
  bool InitAudioMix(const AudioDeviceInfo& in, const AudioDeviceInfo& out, unsigned sampleRate, unsigned bufferSize);
  bool Started();
  void ReopenMidiForDriver();

  Setup mSetup;
  std::unique_ptr<Plugin> mPlug;
  std::unique_ptr<IPlugAPP> mApp;
  std::unique_ptr<AudioDriver> mAudio;
  std::unique_ptr<MidiInput> mMidiIn;
  std::unique_ptr<MidiOutput> mMidiOut;
  bool mMidiInOpen = false, mMidiOutOpen = false;
  unsigned mMidiDriverType = 0;  // the driver type the MIDI objects were made for
  bool mListingMidi = false;     // the settings dialog shows the ports: the clients stay
  std::string mSettingsPath;
  double mSampleRate = 44100.0;
  unsigned mBufferSize = 512;
  std::vector<AudioDeviceInfo> mAllDevices, mInputDevices, mOutputDevices;
  std::optional<unsigned> mDefaultInput, mDefaultOutput;
  std::vector<std::string> mMidiInputNames, mMidiOutputNames;
  int mStreamInputs = 0, mStreamOutputs = 0;
  std::string mLastError;
};

}  // namespace iplug
