#pragma once
// A hosted plug-in of either format, driven through the kit's hosting layer: it loads the module, plays the host's
// part (run loop, timers, descriptors and host extensions served from the owner's idle tick) and streams blocks on
// the owner's audio thread.
#include "HostedPlugin.h"

namespace pc {

inline constexpr const char* kVersamoClapId = "com.kelvara-audio.versamo";

// moduleFile, when not empty, is mapped in place of the file ref.path names.
LoadResult LoadKitPlugin(const PluginRef& ref, const std::string& moduleFile, double sampleRate, int maxBlockSize,
                         int channels);

}  // namespace pc
