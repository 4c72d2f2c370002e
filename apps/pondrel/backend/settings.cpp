#include "settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

namespace pondrel {

namespace {

constexpr const char* kFileName = "settings.json";

struct DuplicateMember {};

// nlohmann keeps the last of two equal keys; the file format calls that invalid.
nlohmann::json parseRejectingDuplicates(const std::string& text) {
  std::vector<std::set<std::string>> openObjects;
  const nlohmann::json::parser_callback_t check = [&](int, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& value) {
    switch (event) {
      case nlohmann::json::parse_event_t::object_start: openObjects.emplace_back(); break;
      case nlohmann::json::parse_event_t::object_end: openObjects.pop_back(); break;
      case nlohmann::json::parse_event_t::key:
        if (!openObjects.back().insert(value.get<std::string>()).second) throw DuplicateMember{};
        break;
      default: break;
    }
    return true;
  };
  return nlohmann::json::parse(text, check);
}

template <typename T>
std::optional<T> integerMember(const nlohmann::json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  const auto v = value.get<std::int64_t>();
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(v);
}

std::optional<WindowGeometry> geometryFrom(const nlohmann::json& x, const nlohmann::json& y,
                                           const nlohmann::json& width, const nlohmann::json& height) {
  const auto gx = integerMember<std::int32_t>(x);
  const auto gy = integerMember<std::int32_t>(y);
  const auto gw = integerMember<std::uint32_t>(width);
  const auto gh = integerMember<std::uint32_t>(height);
  if (!gx || !gy || !gw || !gh) return std::nullopt;
  return WindowGeometry{*gx, *gy, *gw, *gh};
}

// true when the member is valid; `window` is then set or cleared.
bool readWindow(const nlohmann::json& member, std::optional<WindowGeometry>& window) {
  if (member.is_null()) {
    window.reset();
    return true;
  }
  if (member.is_array()) {
    if (member.size() != 4) return false;
    window = geometryFrom(member[0], member[1], member[2], member[3]);
    return window.has_value();
  }
  if (member.is_object()) {
    for (const char* key : {"x", "y", "width", "height"}) {
      if (!member.contains(key)) return false;
    }
    window = geometryFrom(member["x"], member["y"], member["width"], member["height"]);
    return window.has_value();
  }
  return false;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Temporary file in the same folder, flushed to disk, then renamed over the old file: a crash or a full disk
// leaves either the old or the new file, never a truncated one.
void writeAtomically(const std::filesystem::path& dir, const std::string& text) {
  std::string temporary = (dir / (std::string(".") + kFileName + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), (dir / kFileName).c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

std::optional<StoredSettings> parse_settings(const std::string& text) {
  nlohmann::json document;
  try {
    document = parseRejectingDuplicates(text);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  } catch (const DuplicateMember&) {
    return std::nullopt;
  }
  if (!document.is_object()) return std::nullopt;

  StoredSettings settings;
  if (const auto ui = document.find("ui"); ui != document.end()) settings.ui = *ui;
  if (const auto window = document.find("window"); window != document.end()) {
    if (!readWindow(*window, settings.window)) return std::nullopt;
  }
  return settings;
}

std::string serialize_settings(const StoredSettings& settings) {
  // The default json type keeps object keys sorted; ordered_json keeps "ui" before "window" and x, y, width,
  // height in that order.
  nlohmann::ordered_json document;
  document["ui"] = nlohmann::ordered_json::parse(settings.ui.dump());
  if (settings.window) {
    nlohmann::ordered_json window;
    window["x"] = settings.window->x;
    window["y"] = settings.window->y;
    window["width"] = settings.window->width;
    window["height"] = settings.window->height;
    document["window"] = std::move(window);
  } else {
    document["window"] = nullptr;
  }
  return document.dump(2);
}

std::optional<std::filesystem::path> settings_dir() {
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "Kelvara Audio" / "KV Pondrel";
}

StoredSettings load_settings_file(const std::filesystem::path& dir) {
  std::ifstream file(dir / kFileName, std::ios::binary);
  if (!file) return {};
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return {};
  return parse_settings(text).value_or(StoredSettings{});
}

StoredSettings load_settings_file() {
  const auto dir = settings_dir();
  return dir ? load_settings_file(*dir) : StoredSettings{};
}

void save_settings_file(settings::State& state, const std::optional<std::filesystem::path>& dir) {
  const std::lock_guard lock(state.mutex);
  if (!dir) return;
  std::error_code error;
  std::filesystem::create_directories(*dir, error);
  if (error) return;
  writeAtomically(*dir, serialize_settings(state.stored));
}

void save_settings_file(settings::State& state) { save_settings_file(state, settings_dir()); }

}  // namespace pondrel
