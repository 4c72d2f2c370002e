#pragma once
// The front end's files and the tray image, compiled into the program.

#include <cstddef>
#include <string_view>

namespace pondrel::shell {

struct Asset {
  std::string_view path;  // relative, e.g. "index.html"
  std::string_view mimeType;
  const unsigned char* data;
  std::size_t size;
};

// Generated at build time from frontend/src, shell/bridge.js and resources/.
extern const Asset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

}  // namespace pondrel::shell
