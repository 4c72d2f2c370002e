#pragma once
// The devices of RtAudio and RtMidi behind the device host's interfaces.
#include <memory>

#include "Devices.h"

namespace iplug {

std::unique_ptr<DeviceFactory> MakeRtDeviceFactory(const std::string& streamName);

}  // namespace iplug
