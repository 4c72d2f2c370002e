#pragma once
// A device host on fake devices with its settings folder in the test's temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DeviceHost.h"
#include "FakeDevices.h"
#include "tests/support/TempFolder.h"

namespace iplug::test {

inline Config ProbeConfig(const char* io)
{
  Config c;
  c.channelIO = io;
  c.pluginName = "Probe";
  return c;
}

// Left x 1, right x -0.5; counts MIDI.
class ProbePlug : public Plugin {
public:
  explicit ProbePlug(const char* io = "2-2") : Plugin(InstanceInfo{}, ProbeConfig(io)) {}
  void ProcessBlock(sample** in, sample** out, int n) override
  {
    for (int c = 0; c < NOutChansConnected(); ++c)
      for (int i = 0; i < n; ++i) out[c][i] = c < NInChansConnected() ? (c == 1 ? -0.5 : 1.0) * in[c][i] : 0.0;
  }
  void ProcessMidiMsg(const IMidiMsg& msg) override
  {
    ++midiCount;
    SendMidiMsg(msg);
  }
  void OnReset() override { ++resets; }
  int midiCount = 0;
  int resets = 0;
};

class HostTest : public ::testing::Test {
protected:
  void TearDown() override { IPlugAPPHost::Destroy(); }

  IPlugAPPHost& Make(AppVariant variant = AppVariant::MixComparison, CommandLine line = {}, const char* io = "2-2")
  {
    IPlugAPPHost::Setup setup;
    setup.identity = {"KV Probe", "probe", variant};
    setup.commandLine = line;
    setup.makePlug = [this, io] {
      auto plug = std::make_unique<ProbePlug>(io);
      probe = plug.get();
      return plug;
    };
    setup.devices = &factory;
    setup.prompts = &prompts;
    setup.settingsFolder = folder.string();
    setup.sleep = [this](int ms) {
      sleeps.push_back(ms);
      if (factory.audio) factory.audio->Pump();  // the device thread runs while the host waits
    };
    return *IPlugAPPHost::Create(setup);
  }

  IPlugAPPHost& Start(AppVariant variant = AppVariant::MixComparison, CommandLine line = {}, const char* io = "2-2")
  {
    IPlugAPPHost& host = Make(variant, line, io);
    host.Init();
    host.TryToChangeAudio();
    return host;
  }

  void WriteIni(const std::string& text)
  {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.ini") << text;
  }
  std::string ReadIni() const
  {
    std::ifstream in(folder / "settings.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Two devices by default: "hw:Card A" (stereo in and out, the default) and "hw:Card B" (8 in, 2 out).
  void UseDevices(std::vector<AudioDeviceInfo> devices)
  {
    factory.prepareAudio = [devices](FakeAudioDriver& d, unsigned) { d.devices = devices; };
  }

  // The settings folder, not there yet, in a folder of the test's own (other runs may go on beside it).
  kelvara::test::TempFolder scratch{"shell"};
  std::filesystem::path folder = std::filesystem::path(scratch.Path()) / "settings";
  FakeDeviceFactory factory;
  RecordingPrompts prompts;
  ProbePlug* probe = nullptr;
  std::vector<int> sleeps;
};

}  // namespace iplug::test
