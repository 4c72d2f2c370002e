#pragma once
// The module's one factory: a single audio effect class whose description comes from the product's configuration.
#include "kit/core/Config.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace iplug::vst3 {

// The 16-byte class id hosts store in their projects: the maker and plug-in codes, then a hash of both, so it
// stays the same from build to build.
void MakeClassId(uint32_t mfrID, uint32_t uniqueID, Steinberg::TUID out);

class Vst3Factory final : public Steinberg::IPluginFactory3 {
public:
  // A static object: it lives as long as the module, whatever hosts do with the reference count.
  static Vst3Factory& Instance();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                               void** obj) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
  Vst3Factory() = default;

  struct ClassRecord {
    bool valid = false;
    Config config;
    Steinberg::TUID cid = {};
  };
  // Read once from a probe instance of the product.
  static const ClassRecord& Record();
};

}  // namespace iplug::vst3
