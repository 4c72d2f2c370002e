#pragma once
// Opening plug-in files by their kind: a .vst3 bundle (or its shared object) or a .clap file.
#include <memory>
#include <string>
#include <vector>

#include "HostedPlugin.h"
#include "Result.h"

namespace kvhost {

// Every plug-in the file offers, or the text of why a missing, unloadable or foreign file offers none.
Result<std::vector<PluginInfo>> TryListPlugins(const std::string& path);
// A new instance of the plug-in with `id` (the first one when empty), on the calling thread as its main thread, or
// else the error text.
struct LoadResult {
  std::unique_ptr<HostedPlugin> plugin;
  std::string error;
};
LoadResult TryLoadPlugin(const std::string& path, const std::string& id = "");
// Both with moduleFile, a file the caller has checked and resolved, mapped as it stands in place of the one the path
// names (see ModuleFile): what was checked is what runs, whatever a link on the path points to by then. The path still
// tells the kind, and the infos and messages name it.
Result<std::vector<PluginInfo>> TryListPlugins(const std::string& path, const std::string& moduleFile);
LoadResult TryLoadPlugin(const std::string& path, const std::string& id, const std::string& moduleFile);
// The file the loader maps for a plug-in path: a .vst3 bundle's shared object, else the path itself.
std::string ModuleFile(const std::string& path);
// The .vst3 bundles and .clap files below `folder`, sorted; a missing folder gives none.
std::vector<std::string> FindPluginFiles(const std::string& folder);

}  // namespace kvhost
