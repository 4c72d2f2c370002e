#include "shared/clap/HostTrackName.h"

#include <cstring>

#include "kit/clap/ClapAbiExtras.h"

namespace kelvara {

namespace clapabi = iplug::clapabi;

std::string GetHostTrackName(const clap_host* host) {
  if (!host || !host->get_extension) return {};
  const auto* ext = static_cast<const clapabi::HostTrackInfo*>(host->get_extension(host, clapabi::kExtTrackInfo));
  if (!ext || !ext->get) return {};
  clapabi::TrackInfo info{};
  if (!ext->get(host, &info) || !(info.flags & clapabi::kTrackInfoHasName)) return {};
  // A host may fill all 256 bytes without a terminating zero; never read past the field.
  return std::string(info.name, strnlen(info.name, sizeof info.name));
}

}  // namespace kelvara
