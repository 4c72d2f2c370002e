#pragma once
// The host's name of the track a CLAP plug-in sits on. CLAP builds only; call on the main thread.
#include <string>

struct clap_host;

namespace kelvara {

// Empty when the host has no track-info extension, the query fails or reports no name.
std::string GetHostTrackName(const clap_host* host);

}  // namespace kelvara
