/*
 * Wraps the hosting layer so that callers need not test results. ThrowingPlugin owns one instance
 * and forwards to it: calls that can fail go through OrThrow, which throws or hands back the plain
 * value, and the others pass straight through. ListPlugins and LoadPlugin do the same for finding
 * and creating plug-ins.
 */
#pragma once
// kvhost's command line and the products' tests work with exceptions: the hosting layer's calls, each failure thrown
// as a HostError with the layer's text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/hosting/HostError.h"
#include "kit/hosting/PluginLoader.h"

namespace kvhost {

// A hosted instance whose failing calls throw. Passes as the layer's HostedPlugin where one is wanted.
class ThrowingPlugin {
public:
  // Takes ownership. The pointer must not be null, because the methods dereference it without a
  // test.
  explicit ThrowingPlugin(std::unique_ptr<HostedPlugin> plugin) : mPlugin(std::move(plugin)) {}

  // Calls made through this reference or the conversions below return the layer's own results and
  // do not throw for the caller. The reference is valid only as long as the plug-in this wrapper
  // owns.
  HostedPlugin& Instance() { return *mPlugin; }
  const HostedPlugin& Instance() const { return *mPlugin; }
  operator HostedPlugin&() { return *mPlugin; }
  operator const HostedPlugin&() const { return *mPlugin; }

  const PluginInfo& Info() const { return mPlugin->Info(); }
  int NumInputChannels() const { return mPlugin->NumInputChannels(); }
  int NumOutputChannels() const { return mPlugin->NumOutputChannels(); }
  std::vector<ParamInfo> Params() { return mPlugin->Params(); }
  int FindParam(const std::string& nameOrIndex) { return OrThrow(mPlugin->FindParam(nameOrIndex)); }

  void Activate(const ProcessSetup& setup) { OrThrow(mPlugin->Activate(setup)); }
  void Deactivate() { mPlugin->Deactivate(); }
  bool IsActive() const { return mPlugin->IsActive(); }
  const ProcessSetup& Setup() const { return mPlugin->Setup(); }

  // The changes are taken by value and moved on, so a caller that is done with its list can move
  // it in and avoid a copy.
  AudioBuffer Render(const AudioBuffer& input, std::vector<ParamChange> changes)
  {
    return OrThrow(mPlugin->Render(input, std::move(changes)));
  }
  void ApplyChanges(const std::vector<ParamChange>& changes) { OrThrow(mPlugin->ApplyChanges(changes)); }
  int Latency() { return OrThrow(mPlugin->Latency()); }
  uint32_t Tail() { return OrThrow(mPlugin->Tail()); }
  std::vector<uint8_t> SaveState() { return OrThrow(mPlugin->SaveState()); }
  void LoadState(const std::vector<uint8_t>& state) { OrThrow(mPlugin->LoadState(state)); }

  void SetTrackName(const std::string& name) { OrThrow(mPlugin->SetTrackName(name)); }
  void SetTrackInfo(const std::string& name, std::optional<uint32_t> colour)
  {
    OrThrow(mPlugin->SetTrackInfo(name, colour));
  }
  const std::string& TrackName() const { return mPlugin->TrackName(); }
  const std::optional<uint32_t>& TrackColour() const { return mPlugin->TrackColour(); }

  void RunDueTimers() { OrThrow(mPlugin->RunDueTimers()); }
  void FireAllTimers() { OrThrow(mPlugin->FireAllTimers()); }
  size_t NumTimers() const { return mPlugin->NumTimers(); }
  HostRecord Record() const { return mPlugin->Record(); }

private:
  // The sole owner, which makes the wrapper movable but not copyable; a moved-from wrapper holds
  // null and must not be called.
  std::unique_ptr<HostedPlugin> mPlugin;
};

std::vector<PluginInfo> ListPlugins(const std::string& path);
std::unique_ptr<ThrowingPlugin> LoadPlugin(const std::string& path, const std::string& id = "");

}  // namespace kvhost
