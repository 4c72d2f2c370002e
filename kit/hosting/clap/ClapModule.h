#pragma once
// A loaded .clap file: clap_entry initialised once per process, deinitialised when the last instance is gone.
#include <memory>
#include <string>
#include <vector>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include "HostedPlugin.h"
#include "SharedLibrary.h"

namespace kvhost::clap {

class ClapModule {
public:
  // moduleFile, when given, is mapped in place of the file the path names; the path is what clap_entry.init and
  // the messages get.
  static std::shared_ptr<ClapModule> Open(const std::string& path, const std::string& moduleFile = "");
  ~ClapModule();

  const clap_plugin_factory_t* Factory() const { return mFactory; }
  const std::vector<PluginInfo>& Plugins() const { return mPlugins; }
  // The plug-in with this id, or the first for an empty id; throws HostError when there is none.
  const PluginInfo& FindPlugin(const std::string& id) const;

private:
  ClapModule(const std::string& path, const std::string& moduleFile);

  std::string mPath;
  std::unique_ptr<SharedLibrary> mLibrary;
  const clap_plugin_entry_t* mEntry = nullptr;
  const clap_plugin_factory_t* mFactory = nullptr;
  std::vector<PluginInfo> mPlugins;
};

}  // namespace kvhost::clap
