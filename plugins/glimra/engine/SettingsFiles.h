#pragma once
// The per-user settings folder shared by the plug-ins and the program, reading its files with a size bound, writing
// them by replace-through-rename, and remote.cfg.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t kMaxSettingsFileBytes = size_t(1) << 20;  // colours, presets, remote.cfg
constexpr size_t kMaxSessionFileBytes = size_t(16) << 20;  // standalone-session.dat

// "<roaming folder>/Kelvara Audio/KV Glimra"; empty without a roaming folder (then nothing persists).
std::string GlimraSettingsFolder();
// A file of the settings folder; empty when the folder is unknown.
std::string GlimraSettingsPath(const std::string& fileName);

// The whole file, or nothing when it cannot be read or is larger than maxBytes.
std::optional<std::string> ReadSettingsFile(const std::string& path, size_t maxBytes);
// Creates the folder, writes path + ".tmp" and renames it over path in one step; the old file stays until then.
bool ReplaceSettingsFile(const std::string& path, std::string_view bytes);

struct RemoteCfg {
  static constexpr int32_t kDefaultPort = 8470;
  bool enabled = false;
  int32_t port = kDefaultPort;
};

std::string RemoteCfgPath();
RemoteCfg ParseRemoteCfg(std::string_view text);
std::string FormatRemoteCfg(const RemoteCfg& cfg);
RemoteCfg LoadRemoteCfg(const std::string& path);
bool WriteRemoteCfg(const std::string& path, const RemoteCfg& cfg);
