#pragma once
// kvhost's state file: "KVHS", a 32-bit version, the format, the plug-in id and the format's state blobs (VST3:
// component then controller; CLAP: one). Integers are little-endian; strings and blobs carry a 32-bit length.
#include <cstdint>
#include <string>
#include <vector>

#include "HostedPlugin.h"
#include "Result.h"

namespace kvhost {

struct StateFile {
  PluginFormat format = PluginFormat::Vst3;
  std::string pluginId;
  std::vector<std::vector<uint8_t>> parts;
};

std::vector<uint8_t> EncodeStateFile(const StateFile& file);
Result<StateFile> TryDecodeStateFile(const std::vector<uint8_t>& bytes);  // a text for a damaged or foreign file

}  // namespace kvhost
