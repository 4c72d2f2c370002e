#pragma once
// The widget's settings.json: the front end's own settings object, kept as sent, and the window geometry.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace pondrel {

struct WindowGeometry {
  std::int32_t x = 0;  // outer left edge, physical pixels
  std::int32_t y = 0;  // outer top edge, physical pixels
  std::uint32_t width = 0;   // inner width, physical pixels
  std::uint32_t height = 0;  // inner height, physical pixels

  bool operator==(const WindowGeometry&) const = default;
};

struct StoredSettings {
  nlohmann::json ui;  // null when nothing was stored
  std::optional<WindowGeometry> window;
};

// Limits of the file: the widget's own file is far below both. Deeper or larger files are refused whole.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;
constexpr int kMaxSettingsDepth = 16;  // nesting levels of objects and arrays, the outer object included

// Strict reading: any fault (not JSON, duplicate member, bad window, beyond the limits) gives no value.
std::optional<StoredSettings> parse_settings(const std::string& text);
// Whether a "ui" value fits the limits once written into the file (and is valid UTF-8).
bool within_settings_limits(const nlohmann::json& ui);
// Two-space pretty form, "ui" then "window", object keys of "ui" in ascending byte order, no final newline.
std::string serialize_settings(const StoredSettings& settings);

// "Kelvara Audio/KV Pondrel" in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config);
// none when neither can be determined. Creates nothing.
std::optional<std::filesystem::path> settings_dir();

namespace settings {

// The settings shared by the shell's handlers and commands; every access locks `mutex`.
struct State {
  std::mutex mutex;
  StoredSettings stored;
  // The file on disk was refused as too large or too deep: it stays as the user left it until the user
  // saves settings from the panel.
  bool keepFile = false;
};

}  // namespace settings

struct LoadedSettings {
  StoredSettings stored;   // the defaults unless the file was read and valid
  bool overLimit = false;  // the file exists but is beyond the size or nesting limit
};

// The file's content, or the defaults when the folder is unknown or the file is missing or invalid.
StoredSettings load_settings_file();
StoredSettings load_settings_file(const std::filesystem::path& dir);
// The same, telling also whether an existing file was refused for the limits.
LoadedSettings read_settings_file();
LoadedSettings read_settings_file(const std::filesystem::path& dir);

// Writes the state atomically (temporary file, fsync, rename) unless `keepFile` is set; failures are
// swallowed. The state stays locked for the whole write so that two writes never interleave.
void save_settings_file(settings::State& state);
void save_settings_file(settings::State& state, const std::optional<std::filesystem::path>& dir);

}  // namespace pondrel
