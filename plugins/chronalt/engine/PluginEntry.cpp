// The deliverables' one plug-in class, with its editor.
#include "Chronalt.h"
#include "ChronaltEditor.h"

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info)
{
  auto* plug = new Chronalt(info);
  chronalt::InstallEditor(*plug);
  return plug;
}
