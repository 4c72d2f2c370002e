#pragma once
// What the comparison engine, its state and its editor see of a plug-in loaded into a chain slot, whatever its
// format. Failures are false results or error texts; nothing here throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc {

enum PluginFormat : int32_t { kFormatVst3 = 0, kFormatClap = 1, kFormatAu = 2 };

// "VST3", "CLAP", "AU", or "?" for any other value.
const char* FormatLabel(int32_t format);

struct PluginRef {
  int32_t format = kFormatVst3;
  std::string path;      // as the scan produced it; handed back unchanged to the module loader
  std::string id;        // VST3 class id text or CLAP descriptor id; empty: the first effect in the file
  std::string name;
  std::string vendor;
  std::string category;  // a browser category, empty when none was found

  // A slot holding such a reference is occupied.
  bool IsSet() const { return !path.empty() || !id.empty(); }
};

struct TransportInfo {
  double tempo = 120.0;
  double ppqPosition = 0.0;
  int64_t samplePosition = 0;
  int32_t timeSigNumerator = 4;
  int32_t timeSigDenominator = 4;
  bool playing = false;
};

class HostedPlugin {
public:
  virtual ~HostedPlugin() = default;
  HostedPlugin() = default;
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  // The plug-in's editor wants another size, in pixels; called on the thread the editor asks from.
  std::function<void(int width, int height)> onResizeRequest;
  // The plug-in's latency changed; may come from any thread, so the handler only sets a flag.
  std::function<void()> onLatencyChanged;
  // Runs a job while the owner's audio thread cannot be inside Process (a re-activation the plug-in asked for);
  // without it the job runs directly.
  std::function<void(const std::function<void()>& job)> runWithoutProcessing;
  PluginRef ref;

  // UI thread. A block size or channel count below 1 is taken as 1; false leaves the plug-in inactive.
  virtual bool Activate(double sampleRate, int maxBlockSize, int channels) = 0;
  virtual int GetLatencySamples() = 0;
  virtual bool GetState(std::vector<uint8_t>& state) = 0;
  virtual bool SetState(const std::vector<uint8_t>& state) = 0;
  virtual void OnMainThreadIdle() = 0;
  virtual bool HasEditor() = 0;
  // parent: the X11 window the editor is embedded in. Sizes in pixels, written only when the plug-in tells them.
  virtual bool OpenEditor(unsigned long parent, int& width, int& height) = 0;
  virtual void CloseEditor() = 0;
  // Audio thread: in place on separate float channels, at most the activated block size.
  virtual void Process(float** channels, int numChannels, int numSamples, const TransportInfo& transport) = 0;
};

struct LoadResult {
  std::shared_ptr<HostedPlugin> plugin;
  std::string error;  // empty on success
};

using Loader = std::function<LoadResult(const PluginRef& ref, double sampleRate, int maxBlockSize, int channels)>;

// A created and activated plug-in, or the text of why not.
LoadResult LoadPlugin(const PluginRef& ref, double sampleRate, int maxBlockSize, int channels);
// The same, mapping moduleFile (checked and resolved by AcceptUnpicked) in place of the file ref.path names.
LoadResult LoadPluginFromFile(const PluginRef& ref, const std::string& moduleFile, double sampleRate,
                              int maxBlockSize, int channels);

// Whether a plug-in with these categories ('|' between items: VST3 sub-categories, CLAP features) counts as an
// effect: a VST3 class listing "Instrument" needs "Fx" as well; a CLAP plug-in listing "instrument" needs
// "audio-effect", and one listing no features counts.
bool IsEffect(int32_t format, const std::string& categories);

// True for a reference naming the comparison plug-in itself (by its file or display name), which is never loaded
// into its own chains.
bool NamesVersamo(const std::string& name);

}  // namespace pc
