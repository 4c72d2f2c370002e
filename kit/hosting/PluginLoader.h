#pragma once
// Opening plug-in files by their kind: a .vst3 bundle (or its shared object) or a .clap file.
#include <memory>
#include <string>
#include <vector>

#include "HostedPlugin.h"

namespace kvhost {

// Every plug-in the file offers. Throws HostError for a missing, unloadable or foreign file.
std::vector<PluginInfo> ListPlugins(const std::string& path);
// A new instance of the plug-in with `id` (the first one when empty), on the calling thread as its main thread.
std::unique_ptr<HostedPlugin> LoadPlugin(const std::string& path, const std::string& id = "");
// The same without exceptions: the instance, or else the error text.
struct LoadResult {
  std::unique_ptr<HostedPlugin> plugin;
  std::string error;
};
LoadResult TryLoadPlugin(const std::string& path, const std::string& id = "");
// The .vst3 bundles and .clap files below `folder`, sorted; a missing folder gives none.
std::vector<std::string> FindPluginFiles(const std::string& folder);

}  // namespace kvhost
