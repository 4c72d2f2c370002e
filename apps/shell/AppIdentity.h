#pragma once
// Which program the shell is: its display name (window title, settings folder of the analyser), the name of its
// program file (what a user types), its instance word (single-instance lock, settings folder of the mix comparison),
// its version and its variant.
#include <string>

namespace iplug {

enum class AppVariant { Analyser, MixComparison };

struct AppIdentity {
  std::string displayName;  // "KV Glimra"
  std::string word;         // "glimra"
  AppVariant variant = AppVariant::MixComparison;
  std::string fileName;     // "KV Glimra", "KVDuovex"
  std::string version;      // "1.0.11"
};

}  // namespace iplug
