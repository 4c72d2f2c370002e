// The deliverables' one plug-in class.
#include "Chronalt.h"

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new Chronalt(info); }
