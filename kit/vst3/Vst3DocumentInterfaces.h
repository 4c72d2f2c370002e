#pragma once
// The document layer (kit/ara) carried over VST3: the factory class that hands out a product's document factory,
// and the entry points of one instance through which a host reaches that factory and binds the instance to a
// document. Our own ids; they work only inside one process and no existing host asks for them.
#include <cstdint>

#include "pluginterfaces/base/funknown.h"

namespace kvara {

struct FactoryRecord;
struct PlugInInstance;
class DocumentController;

// Category of the factory class after the effect.
inline constexpr const char* kMainFactoryClass = "ARA Main Factory Class";

class IMainFactory : public Steinberg::FUnknown {
public:
  virtual const FactoryRecord* PLUGIN_API getFactory() = 0;
};
DECLARE_CLASS_IID(IMainFactory, 0x4B564D46, 0x6163746F, 0x72790001, 0x4B656C76)

class IPlugInEntryPoint : public Steinberg::FUnknown {
public:
  virtual const FactoryRecord* PLUGIN_API getFactory() = 0;
  // Binding without roles, for hosts of the first generation: gives no instance.
  virtual const PlugInInstance* PLUGIN_API bindToDocumentController(DocumentController* controller) = 0;
};
DECLARE_CLASS_IID(IPlugInEntryPoint, 0x4B56456E, 0x74727950, 0x6F696E74, 0x00000001)

class IPlugInEntryPoint2 : public Steinberg::FUnknown {
public:
  // Binds once with roles (kit/ara/AraFactory.h); nullptr when refused.
  virtual const PlugInInstance* PLUGIN_API bindToDocumentControllerWithRoles(DocumentController* controller,
                                                                            uint32_t knownRoles,
                                                                            uint32_t assignedRoles) = 0;
};
DECLARE_CLASS_IID(IPlugInEntryPoint2, 0x4B56456E, 0x74727950, 0x6F696E74, 0x00000002)

}  // namespace kvara
