#pragma once
// Which program the shell is: its display name (window title, settings folder of the analyser), its instance word
// (single-instance lock, settings folder of the mix comparison) and its variant.
#include <string>

namespace iplug {

enum class AppVariant { Analyser, MixComparison };

struct AppIdentity {
  std::string displayName;  // "KV Glimra"
  std::string word;         // "glimra"
  AppVariant variant = AppVariant::MixComparison;
};

}  // namespace iplug
