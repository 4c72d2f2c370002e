// What only KVBrakkor.vst3 offers: the document factory class after the effect, and every instance's entry points
// to the document factory and to binding with roles. The CLAP build has no documents.
#include <atomic>
#include <cstring>

#include "Brakkor.h"
#include "DocumentModel.h"
#include "kit/vst3/Vst3DocumentInterfaces.h"
#include "kit/vst3/Vst3Extras.h"

namespace brakkor {

namespace {

using Steinberg::FUnknown;
using Steinberg::FUnknownPrivate::iidEqual;
using Steinberg::kNoInterface;
using Steinberg::kResultOk;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;

// Hosts store it in their projects: it never changes.
constexpr char kMainFactoryCid[16] = {'K', 'e', 'l', 'v', 'B', 'r', 'k', 'r', 'D', 'o', 'c', 'F', 'a', 'c', 't', '1'};

}  // namespace

// A reference-counted object that deletes itself on its last release, so it must be created with
// new. It starts at one reference, which belongs to whoever called MakeMainFactory.
class BrakkorMainFactory final : public kvara::IMainFactory {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj) return Steinberg::kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, kvara::IMainFactory_iid)) {
      // The reference is counted before the pointer is handed out, as COM rules ask; the caller
      // releases it later.
      addRef();
      *obj = static_cast<kvara::IMainFactory*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefs; }
  uint32 PLUGIN_API release() override
  {
    // The count is kept in a local because the member is gone after the delete; it also makes sure
    // that only the call reaching 0 deletes.
    const uint32 left = --mRefs;
    if (left == 0) delete this;
    return left;
  }
  const kvara::FactoryRecord* PLUGIN_API getFactory() override { return &BrakkorFactory(); }

private:
  std::atomic<uint32> mRefs{1};
};

namespace {

// The two entry points of one instance; references go to the instance itself.
class EntryPoints final : public iplug::vst3::InstanceInterfaces {
public:
  EntryPoints(Brakkor& plug, FUnknown* owner) : first(owner), second(plug, owner) {}

  // Returns a bare pointer into this object and adds no reference itself; null means the interface
  // is not one of these two.
  void* Query(const TUID iid) override
  {
    if (iidEqual(iid, kvara::IPlugInEntryPoint_iid)) return static_cast<kvara::IPlugInEntryPoint*>(&first);
    if (iidEqual(iid, kvara::IPlugInEntryPoint2_iid)) return static_cast<kvara::IPlugInEntryPoint2*>(&second);
    return nullptr;
  }

private:
  // Reference calls and interface queries go to the owner, so both entry points share the identity
  // and lifetime of the plug-in instance. Releasing one never frees this member object by itself.
  struct First final : kvara::IPlugInEntryPoint {
    explicit First(FUnknown* owner) : owner(owner) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override { return owner->queryInterface(iid, obj); }
    uint32 PLUGIN_API addRef() override { return owner->addRef(); }
    uint32 PLUGIN_API release() override { return owner->release(); }
    const kvara::FactoryRecord* PLUGIN_API getFactory() override { return &BrakkorFactory(); }
    // Binding without roles is always refused with null; an instance is bound through the second
    // entry point, which passes the roles on.
    const kvara::PlugInInstance* PLUGIN_API bindToDocumentController(kvara::DocumentController*) override
    {
      return nullptr;
    }
    FUnknown* owner;
  };
  struct Second final : kvara::IPlugInEntryPoint2 {
    Second(Brakkor& plug, FUnknown* owner) : plug(plug), owner(owner) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override { return owner->queryInterface(iid, obj); }
    uint32 PLUGIN_API addRef() override { return owner->addRef(); }
    uint32 PLUGIN_API release() override { return owner->release(); }
    const kvara::PlugInInstance* PLUGIN_API bindToDocumentControllerWithRoles(kvara::DocumentController* controller,
                                                                             uint32_t knownRoles,
                                                                             uint32_t assignedRoles) override
    {
      // Exceptions must not cross into the host, so a bind that throws looks the same as one that
      // was refused: null.
      try {
        return plug.BindToAraDocument(controller, knownRoles, assignedRoles);
      } catch (...) {
        return nullptr;
      }
    }
    Brakkor& plug;
    // A plain pointer that takes no reference, so the entry points do not keep their own owner
    // alive.
    FUnknown* owner;
  };
  First first;
  Second second;
};

FUnknown* MakeMainFactory() { return new BrakkorMainFactory; }

std::unique_ptr<iplug::vst3::InstanceInterfaces> MakeEntryPoints(iplug::Plugin& plug, FUnknown* owner)
{
  // The cast is valid because MakePlug creates nothing but Brakkor instances.
  return std::make_unique<EntryPoints>(static_cast<Brakkor&>(plug), owner);
}

// Runs when the module is loaded, before a host can reach the factory.
[[maybe_unused]] const bool gRegistered = [] {
  iplug::vst3::ModuleExtras& extras = iplug::vst3::Extras();
  extras.effectClassFlags = 2;  // simple mode supported
  iplug::vst3::ExtraClass mainFactory;
  // The id is exactly 16 raw bytes with no terminating zero, so it is copied by size and not as a
  // string.
  std::memcpy(mainFactory.cid, kMainFactoryCid, sizeof mainFactory.cid);
  mainFactory.category = kvara::kMainFactoryClass;
  mainFactory.name = "KV Brakkor";
  mainFactory.create = MakeMainFactory;
  // The entry is pushed as a copy, so its fields have to be filled in before this line.
  extras.classes.push_back(mainFactory);
  extras.makeInstanceInterfaces = MakeEntryPoints;
  return true;
}();

}  // namespace

}  // namespace brakkor
