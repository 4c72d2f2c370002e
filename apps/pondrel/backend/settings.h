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

// Strict reading: any fault (not JSON, duplicate member, bad window) gives no value.
std::optional<StoredSettings> parse_settings(const std::string& text);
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
};

}  // namespace settings

// The file's content, or the defaults when the folder is unknown or the file is missing or invalid.
StoredSettings load_settings_file();
StoredSettings load_settings_file(const std::filesystem::path& dir);

// Writes the state atomically (temporary file, fsync, rename); failures are swallowed. The state stays
// locked for the whole write so that two writes never interleave.
void save_settings_file(settings::State& state);
void save_settings_file(settings::State& state, const std::optional<std::filesystem::path>& dir);

}  // namespace pondrel
