#pragma once
// Serves the embedded front end to the web view under its own URI scheme, with the page's content policy.

#include "embedded_assets.h"

#include <webkit2/webkit2.h>

#include <string_view>
#include <unordered_map>

namespace pondrel::shell {

inline constexpr const char* kAssetScheme = "kvpondrel";
inline constexpr const char* kStartPage = "kvpondrel://app/index.html";
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'";

using AssetIndex = std::unordered_map<std::string_view, const Asset*>;

// The page's files by path; the shell's own files (bridge script, tray image) are under "__shell/".
AssetIndex indexEmbeddedAssets();

// `assets` must outlive the context.
void registerAssetScheme(WebKitWebContext* context, const AssetIndex& assets);

}  // namespace pondrel::shell
