#pragma once
// What a product's VST3 module offers beyond its one effect: further factory classes listed after the effect,
// interfaces every instance answers besides the kit's own, and the effect's class flags. A product fills the record
// from a source compiled into its VST3 module only (a static object runs at load), so its CLAP build stays apart.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/Plugin.h"
#include "pluginterfaces/base/funknown.h"

namespace iplug::vst3 {

struct ExtraClass {
  Steinberg::TUID cid = {};
  std::string category;  // e.g. "ARA Main Factory Class"
  std::string name;
  uint32_t classFlags = 0;
  std::string subCategories;
  // A new object with one reference, released by the factory once it has handed out the asked interface.
  Steinberg::FUnknown* (*create)() = nullptr;
};

// One instance's extra interfaces: made with the instance, destroyed before its plug-in. Their reference counts are
// the instance's (`owner` in MakeInstanceInterfaces).
class InstanceInterfaces {
public:
  virtual ~InstanceInterfaces() = default;
  // The interface for `iid` without a reference added, or nullptr for ids it does not know.
  virtual void* Query(const Steinberg::TUID iid) = 0;
};

struct ModuleExtras {
  uint32_t effectClassFlags = 0;
  std::vector<ExtraClass> classes;
  std::unique_ptr<InstanceInterfaces> (*makeInstanceInterfaces)(Plugin& plug, Steinberg::FUnknown* owner) = nullptr;
};

// The module's one record; empty unless the product fills it.
ModuleExtras& Extras();

}  // namespace iplug::vst3
