#pragma once
// Finding installed plug-ins without loading their code, and listing the effects inside one file once the user picks
// it. UI thread; both block while they work.
#include <string>
#include <vector>

#include "HostedPlugin.h"

namespace pc {

struct ScanFolders {
  std::vector<std::string> vst3;  // searched in order for .vst3 bundles
  std::vector<std::string> clap;  // searched in order for .clap files
};

// ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3; CLAP_PATH split at ':', ~/.clap, /usr/lib/clap.
ScanFolders InstalledFolders();
std::vector<PluginRef> ScanPlugins(const ScanFolders& folders);
inline std::vector<PluginRef> ScanInstalledPlugins() { return ScanPlugins(InstalledFolders()); }

// Whether a plug-in the user did not pick in the browser (a restored or copied slot) may be loaded, and from which
// file. The file its loader maps (a bundle's shared object, else the path) is resolved once; it may load when the
// reference is one of `scanned` (as the browser lists it, links into a scanned folder included) or when the resolved
// file lies inside one of the folders of its format. Otherwise error is the slot's, naming the path: nothing
// outside them runs from a project's state. The loader then maps file, so a link changed after this check cannot
// make it run anything else. Formats the loader refuses unopened pass with an empty file.
struct AcceptedModule {
  std::string file;
  std::string error;
};
AcceptedModule AcceptUnpicked(const PluginRef& ref, const ScanFolders& folders, const std::vector<PluginRef>& scanned);

// The effects a file offers, each with the id that loads it; error receives the module opener's text.
std::vector<PluginRef> ListEffectsInFile(const PluginRef& ref, std::string& error);

// The small text scanner for moduleinfo.json: a key's string value, and a key's string list joined with '|'.
std::string JsonStringValue(const std::string& text, const std::string& key, size_t from);
std::string JsonStringList(const std::string& text, const std::string& key, size_t from);

}  // namespace pc
