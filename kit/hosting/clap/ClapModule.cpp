/*
 * Loads a CLAP file, runs its entry point and keeps a list of the plug-ins it offers. Open settles
 * which file to map and gives OpenShared the means to build the module. The constructor goes from
 * the symbol through the version check and init to the factory, and throws HostError when the
 * entry is absent, incompatible or fails. FindPlugin searches the list read there and does not ask
 * the factory again.
 */
#include "ClapModule.h"

#include "HostError.h"
#include "ModuleCache.h"

namespace kvhost::clap {

std::shared_ptr<ClapModule> ClapModule::Open(const std::string& path, const std::string& moduleFile)
{
  const std::string file = moduleFile.empty() ? ResolvedFile(path) : moduleFile;
  return OpenShared<ClapModule>(file, [&] { return new ClapModule(path, file); });
}

ClapModule::ClapModule(const std::string& path, const std::string& moduleFile)
    : mPath(path), mLibrary(std::make_unique<SharedLibrary>(moduleFile))
{
  mEntry = static_cast<const clap_plugin_entry_t*>(mLibrary->Symbol("clap_entry"));
  if (!mEntry) throw HostError(path + ": not a CLAP plug-in (no clap_entry)");
  if (!clap_version_is_compatible(mEntry->clap_version))
    throw HostError(path + ": unsupported CLAP version " + std::to_string(mEntry->clap_version.major));
  if (!mEntry->init || !mEntry->init(path.c_str())) {
    mEntry = nullptr;
    throw HostError(path + ": clap_entry.init failed");
  }
  mFactory = static_cast<const clap_plugin_factory_t*>(mEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  // A module without a factory still opens, with an empty list; FindPlugin is what reports it.
  const uint32_t count = mFactory ? mFactory->get_plugin_count(mFactory) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor_t* d = mFactory->get_plugin_descriptor(mFactory, i);
    if (!d || !d->id) continue;
    PluginInfo info;
    info.format = PluginFormat::Clap;
    info.path = path;
    info.id = d->id;
    info.name = d->name ? d->name : "";
    info.vendor = d->vendor ? d->vendor : "";
    info.version = d->version ? d->version : "";
    // The features array ends with a null pointer; entries a and b become "a|b".
    for (const char* const* f = d->features; f && *f; ++f)
      info.categories += (info.categories.empty() ? "" : "|") + std::string(*f);
    mPlugins.push_back(info);
  }
}

ClapModule::~ClapModule()
{
  // Members are destroyed after this body, so mLibrary still exists during deinit.
  if (mEntry) mEntry->deinit();
}

const PluginInfo& ClapModule::FindPlugin(const std::string& id) const
{
  if (mPlugins.empty()) throw HostError(mPath + ": the CLAP file holds no plug-in");
  if (id.empty()) return mPlugins.front();
  for (const PluginInfo& p : mPlugins)
    if (p.id == id) return p;
  throw HostError(mPath + ": no plug-in with id " + id);
}

}  // namespace kvhost::clap
