// A plug-in made only to count its idle ticks, so a host without an editor can see that idle runs and how often.
// The count is a parameter the idle code sets without an edit, read back as the parameter's value.
#include "kit/core/Plugin.h"

namespace {

using namespace iplug;

enum EParams { kIdleTicks, kNumParams };

Config ProbeConfig()
{
  Config c;
  c.nParams = kNumParams;
  c.channelIO = "2-2";
  c.pluginName = "KitIdleProbe";
  c.productName = "KitIdleProbe";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = PackVersion(1, 0, 0);
  c.uniqueID = FourCC("KiIp");
  c.mfrID = FourCC("Kelv");
  c.clapID = "com.kelvara-audio.kit-idle-probe";
  return c;
}

class IdleProbe final : public Plugin {
public:
  explicit IdleProbe(const InstanceInfo& info) : Plugin(info, ProbeConfig())
  {
    GetParam(kIdleTicks)->InitInt("Idle ticks", 0, 0, 1 << 30, "", IParam::kFlagCannotAutomate);
  }

  void OnIdle() override { GetParam(kIdleTicks)->Set(GetParam(kIdleTicks)->Value() + 1.0); }
};

}  // namespace

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new IdleProbe(info); }
