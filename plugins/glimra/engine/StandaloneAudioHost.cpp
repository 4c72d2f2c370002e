// Linked only into the program "KV Glimra": the analyser's view of the shell's audio host.
#include "AudioStatus.h"
#include "DeviceHost.h"

#include <memory>

namespace {

// Forwards each call to the shell's host and caches nothing, so every answer reflects the host's
// settings at the time of the call.
class ShellAudioHost final : public AudioHostAccess {
public:
  explicit ShellAudioHost(iplug::IPlugAPPHost& h) : host(h) {}
  bool Running() const override { return host.StreamRunning(); }
  double StreamRate() const override { return host.SampleRate(); }
  std::string InputDevice() const override { return host.mSettings.audioInput; }
  int FirstInput() const override { return int(host.mSettings.input1); }
  int DriverType() const override { return int(host.mSettings.driverType); }
  std::string LastError() const override { return host.LastError(); }
  std::vector<std::string> InputDeviceNames() const override { return host.GetInputDeviceNames(); }
  int InputChannelCount(const std::string& device) const override { return host.GetInputChannelCount(device); }
  bool SelectInputDevice(const std::string& device, int firstChannel) override
  {
    return host.SelectInputDevice(device, firstChannel);
  }
  bool SetDriverType(int type) override { return host.SetAudioDriverType(type); }

private:
  // Not owned: the host must outlive any use of this adapter.
  iplug::IPlugAPPHost& host;
};

// The shell may replace its host; the adapter follows the current one.
AudioHostAccess* CurrentShellHost()
{
  static iplug::IPlugAPPHost* wrapped = nullptr;
  static std::unique_ptr<ShellAudioHost> adapter;
  iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::Get();
  // Without a host the caller gets null; an adapter built earlier stays and serves again if the
  // same host returns.
  if (!host) return nullptr;
  // Assigning a new adapter destroys the previous one, so a pointer returned earlier must not be
  // kept across a host change.
  if (host != wrapped) {
    adapter = std::make_unique<ShellAudioHost>(*host);
    wrapped = host;
  }
  return adapter.get();
}

// Runs during static initialisation. It registers the function rather than a host, so the lookup
// happens anew on each request.
const bool kInstalled = [] {
  SetAudioHostProvider(&CurrentShellHost);
  return true;
}();

}  // namespace
