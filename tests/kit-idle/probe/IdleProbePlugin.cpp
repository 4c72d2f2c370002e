// A plug-in made only to count its idle ticks, so a host without an editor can see that idle runs and how often,
// and the ticks that began while another instance of the same file was inside its own. The counts are parameters
// the idle code sets without an edit, read back as the parameters' values.
#include <atomic>
#include <chrono>
#include <thread>

#include "kit/core/Plugin.h"

namespace {

using namespace iplug;

enum EParams { kIdleTicks, kOverlaps, kNumParams };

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
    GetParam(kOverlaps)->InitInt("Overlapping ticks", 0, 0, 1 << 30, "", IParam::kFlagCannotAutomate);
  }

  void OnIdle() override
  {
    static std::atomic<int> inside{0};  // shared by every instance of this file
    if (inside.fetch_add(1) > 0) GetParam(kOverlaps)->Set(GetParam(kOverlaps)->Value() + 1.0);
    GetParam(kIdleTicks)->Set(GetParam(kIdleTicks)->Value() + 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // long enough for a second tick to meet this one
    inside.fetch_sub(1);
  }
};

}  // namespace

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new IdleProbe(info); }
