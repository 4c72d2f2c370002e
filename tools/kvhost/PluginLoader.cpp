/*
 * Lists and loads plug-ins through the hosting layer, throwing where its calls return an error.
 */
#include "PluginLoader.h"

namespace kvhost {

std::vector<PluginInfo> ListPlugins(const std::string& path) { return OrThrow(TryListPlugins(path)); }

std::unique_ptr<ThrowingPlugin> LoadPlugin(const std::string& path, const std::string& id)
{
  LoadResult loaded = TryLoadPlugin(path, id);
  // Throws before a wrapper is built around a failed load.
  OrThrow(loaded.error);
  return std::make_unique<ThrowingPlugin>(std::move(loaded.plugin));
}

}  // namespace kvhost
