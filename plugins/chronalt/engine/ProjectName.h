#pragma once
// The project name cut out of the host's main window title, by rules that depend on the host.
#include <string>

namespace chronalt {

// 0 other, 1 Cubase and Nuendo, 2 Logic, 3 Reaper, 4 Pro Tools, 5 Live, 6 Studio One, 7 Bitwig Studio, 8 FL Studio,
// and the Linux hosts 9 Ardour and 10 Qtractor.
int HostKindFromName(const std::string& hostName);
std::string ProjectNameFromTitle(const std::string& title, int hostKind);
std::string StripProjectExtension(const std::string& name);
// Title of this process's largest top-level window; empty when there is none.
std::string GetHostMainWindowTitle();

}  // namespace chronalt
