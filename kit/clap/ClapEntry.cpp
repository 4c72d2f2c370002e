// The module's entry point and its one-plug-in factory.
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <memory>

#include "ClapDescriptor.h"
#include "ClapInstance.h"

namespace iplug {

namespace {

// The descriptor comes from the product's configuration record, read once from a throw-away instance.
const ClapDescriptor* Descriptor()
{
  // Built on the first call and kept, null included: if the product cannot be made then, later
  // calls do not try again. The descriptor copies its texts, so the instance can go at once.
  static const std::unique_ptr<ClapDescriptor> descriptor = []() -> std::unique_ptr<ClapDescriptor> {
    try {
      const std::unique_ptr<Plugin> plugin(MakePlug(InstanceInfo{}));
      return plugin ? std::make_unique<ClapDescriptor>(plugin->GetConfig()) : nullptr;
    } catch (...) {
      return nullptr;
    }
  }();
  return descriptor.get();
}

const clap_plugin_t* CreatePlugin(const clap_host_t* host, const char* pluginId)
{
  const ClapDescriptor* descriptor = Descriptor();
  // The order matters: host is tested for null before its version is read, and the descriptor
  // before its id is compared.
  if (!host || !pluginId || !descriptor || !clap_version_is_compatible(host->clap_version) ||
      descriptor->Id() != pluginId)
    return nullptr;
  try {
    std::unique_ptr<Plugin> plugin(MakePlug(InstanceInfo{}));
    if (!plugin) return nullptr;
    // The new instance takes over the plug-in, and nothing here deletes it afterwards.
    return (new ClapInstance(host, descriptor->Get(), std::move(plugin)))->ClapPlugin();
  } catch (...) {
    return nullptr;
  }
}

const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return Descriptor() ? 1 : 0; },
    [](const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
      const ClapDescriptor* descriptor = Descriptor();
      return index == 0 && descriptor ? descriptor->Get() : nullptr;
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) {
      return CreatePlugin(host, pluginId);
    },
};

}  // namespace

}  // namespace iplug

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [](const char*) { return true; },
    [] {},
    [](const char* factoryId) -> const void* {
      return factoryId && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &iplug::kFactory : nullptr;
    },
};
