// The module's exported entry points; the link's version script keeps everything else hidden.
#include "kit/vst3/Vst3Factory.h"

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  return &iplug::vst3::Vst3Factory::Instance();
}

// Nothing to set up or tear down per load: every instance owns its state.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }

}  // extern "C"
