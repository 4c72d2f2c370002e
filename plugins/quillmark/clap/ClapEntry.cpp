// The CLAP module's entry point and its one-plug-in factory around the JUCE processor.
#include <cstring>

#include "JuceClapPlugin.h"
#include "QuillmarkProcessor.h"

// Declared by hand here; CreatePlugin takes ownership of the processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace kelvara::clapjuce {

namespace {

// The null ends the list: CLAP passes no count with it.
const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_UTILITY, nullptr};

const clap_plugin_t* CreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
  // The id must be the descriptor's own and the host's CLAP version compatible, else the host gets
  // null before any processor is built.
  if (!host || !id || std::strcmp(id, descriptor().id) != 0 || !clap_version_is_compatible(host->clap_version))
    return nullptr;
  // The caller is C code, so no exception may leave this function; whatever is thrown becomes
  // null.
  try {
    juce::ScopedJuceInitialiser_GUI init;  // the processor's constructor may already need the message manager
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    if (!processor) return nullptr;
    // Captures nothing and so converts to the plain function pointer StateCheck; loadState asks it
    // before it touches the processor.
    const StateCheck readable = [](const void* data, size_t size) {
      return QuillmarkProcessor::readState(data, size).has_value();
    };
    // Nobody here keeps the pointer: the instance lives until the host calls plugin.destroy, which
    // deletes it.
    return (new JuceClapPlugin(host, std::move(processor), readable))->clapPlugin();
  } catch (...) {
    return nullptr;
  }
}

const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [](const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor() : nullptr; },
    CreatePlugin,
};

}  // namespace

const clap_plugin_descriptor_t& descriptor()
{
  static const clap_plugin_descriptor_t d = {
      CLAP_VERSION_INIT, "com.kelvara-audio.quillmark", "KV Quillmark", "Kelvara Audio", "", "", "", "1.0.3",
      "Notes per track and per project, kept in the host project", kFeatures,
  };
  return d;
}

}  // namespace kelvara::clapjuce

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* {
      return id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kelvara::clapjuce::kFactory : nullptr;
    },
};
