#pragma once
// One CLAP plug-in instance around a JUCE processor: lifecycle, audio pass-through, ports, state, track info and
// the editor in the host's window.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace kelvara::clapjuce {

// Upper bound of a state the host hands back; larger streams are refused.
inline constexpr size_t kMaxStateBytes = 64u * 1024u * 1024u;

const clap_plugin_descriptor_t& descriptor();

class EditorFrame;

// Whether the processor would take a state: JUCE's processors cannot say that they refused one.
using StateCheck = bool (*)(const void* data, size_t size);

class JuceClapPlugin : private juce::AudioProcessorListener {
public:
  JuceClapPlugin(const clap_host_t* host, std::unique_ptr<juce::AudioProcessor> processor, StateCheck acceptsState);
  ~JuceClapPlugin() override;

  const clap_plugin_t* clapPlugin() const { return &plugin; }
  static JuceClapPlugin& from(const clap_plugin_t* p) { return *static_cast<JuceClapPlugin*>(p->plugin_data); }

  bool init();
  bool activate(double sampleRate, uint32_t maxFrames);
  void deactivate();
  clap_process_status process(const clap_process_t* process);
  const void* extension(const char* id) const;
  void onMainThread();

  bool saveState(const clap_ostream_t* stream);
  bool loadState(const clap_istream_t* stream);
  void readTrackInfo();

  // The editor, embedded into the host's X11 window at the host's scale (else the desktop's). Sizes are the
  // host's units: the window's pixels, unless the host turns out to count in logical pixels of its own.
  bool guiCreate();
  void guiDestroy();
  bool guiSetScale(double scale);
  bool guiGetSize(uint32_t* width, uint32_t* height);
  bool guiSetSize(uint32_t width, uint32_t height);
  bool guiAdjustSize(uint32_t* width, uint32_t* height);
  bool guiCanResize();
  bool guiSetParent(const clap_window_t* window);
  bool guiShow(bool visible);

private:
  void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
  void followHostUnits();
  uint32_t toHost(int pixels) const;
  int fromHost(uint32_t units) const;

  static constexpr double kMaxHostPixels = 4.0;

  const clap_host_t* host;
  clap_plugin_t plugin;
  juce::ScopedJuceInitialiser_GUI juceInit;
  std::unique_ptr<juce::AudioProcessor> processor;
  StateCheck acceptsState;
  std::unique_ptr<juce::AudioProcessorEditor> editor;
  std::unique_ptr<EditorFrame> frame;  // on the desktop, holding the editor at its scale
  std::atomic<double> hostScale{0.0};   // 0: the host named none
  std::atomic<double> hostPixels{1.0};  // pixels per host unit
  unsigned long parentWindow = 0;       // the host's window, message thread
  std::atomic<bool> dirty{false};
  bool attached = false;
};

}  // namespace kelvara::clapjuce
