#include "settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/UserFolders.h"

namespace pondrel {

namespace {

constexpr const char* kFileName = "settings.json";

struct DuplicateMember {};
struct TooDeep {};

// nlohmann keeps the last of two equal keys; the file format calls that invalid. Nesting is refused while
// parsing, before a deep value exists: printing and copying such a value would recurse once per level.
nlohmann::json parseRejectingDuplicates(const std::string& text) {
  std::vector<std::set<std::string>> openObjects;
  const nlohmann::json::parser_callback_t check = [&](int depth, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& value) {
    switch (event) {
      case nlohmann::json::parse_event_t::array_start:
        if (depth >= kMaxSettingsDepth) throw TooDeep{};
        break;
      case nlohmann::json::parse_event_t::object_start:
        if (depth >= kMaxSettingsDepth) throw TooDeep{};
        openObjects.emplace_back();
        break;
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

// Nesting levels of a value; stops counting once past the limit, so a deep value costs no deep recursion.
int depthOf(const nlohmann::json& value, int limit) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const auto& child : value) {
    if (deepest >= limit) break;
    deepest = std::max(deepest, depthOf(child, limit - 1));
  }
  return deepest + 1;
}

// Temporary file in the same folder, flushed to disk, then renamed over the old file: a crash or a full disk
// leaves either the old or the new file, never a truncated one. The new file gets the old one's permissions;
// a first file gets what a plain create would give (0666 less the umask).
void writeAtomically(const std::filesystem::path& dir, const std::string& text) {
  const auto target = dir / kFileName;
  const std::string temporary = (dir / (std::string(".") + kFileName + "." + std::to_string(::getpid()))).string();
  ::unlink(temporary.c_str());  // left behind by an earlier process of the same number
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return;
  struct stat old {};
  bool ok = ::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 0777) == 0;
  ok = ok && writeAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

// The file's content, or none when it is invalid; `overLimit` tells a file refused for its size or nesting.
std::optional<StoredSettings> parseWithinLimits(const std::string& text, bool& overLimit) {
  overLimit = text.size() > kMaxSettingsBytes;
  if (overLimit) return std::nullopt;
  nlohmann::json document;
  try {
    document = parseRejectingDuplicates(text);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  } catch (const DuplicateMember&) {
    return std::nullopt;
  } catch (const TooDeep&) {
    overLimit = true;
    return std::nullopt;
  }
  if (!document.is_object()) return std::nullopt;
  StoredSettings settings;
  if (const auto ui = document.find("ui"); ui != document.end()) settings.ui = *ui;
  // Written back in the pretty form it may grow beyond the limit; such a file could not be read again.
  if (!within_settings_limits(settings.ui)) {
    overLimit = true;
    return std::nullopt;
  }
  if (const auto window = document.find("window"); window != document.end()) {
    if (!readWindow(*window, settings.window)) return std::nullopt;
  }
  return settings;
}

}  // namespace

bool within_settings_limits(const nlohmann::json& ui) {
  // The depth is checked first: printing a deep value to measure it would recurse once per level. The size
  // is that of the file with the widest window, so whatever is accepted here reads back.
  if (depthOf(ui, kMaxSettingsDepth) >= kMaxSettingsDepth) return false;
  constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
  constexpr auto kHigh = std::numeric_limits<std::uint32_t>::max();
  try {
    return serialize_settings({ui, WindowGeometry{kLow, kLow, kHigh, kHigh}}).size() <= kMaxSettingsBytes;
  } catch (const nlohmann::json::exception&) {
    return false;  // text that is not UTF-8
  }
}

std::optional<StoredSettings> parse_settings(const std::string& text) {
  bool overLimit = false;
  return parseWithinLimits(text, overLimit);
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

LoadedSettings read_settings_file(const std::filesystem::path& dir) {
  // Only a regular file is read: a FIFO or a device named settings.json must not hold the program.
  std::string text;
  LoadedSettings loaded;
  switch (kv::platform::ReadRegularFile((dir / kFileName).string(), text, kMaxSettingsBytes)) {
    case kv::platform::ReadOutcome::Read: break;
    case kv::platform::ReadOutcome::TooLarge: loaded.overLimit = true; return loaded;
    default: return loaded;
  }
  auto parsed = parseWithinLimits(text, loaded.overLimit);
  if (parsed) loaded.stored = std::move(*parsed);
  return loaded;
}

LoadedSettings read_settings_file() {
  const auto dir = settings_dir();
  return dir ? read_settings_file(*dir) : LoadedSettings{};
}

StoredSettings load_settings_file(const std::filesystem::path& dir) { return read_settings_file(dir).stored; }

StoredSettings load_settings_file() { return read_settings_file().stored; }

void save_settings_file(settings::State& state, const std::optional<std::filesystem::path>& dir) {
  const std::lock_guard lock(state.mutex);
  if (!dir || state.keepFile) return;
  if (!kv::platform::CreateFolders(dir->string())) return;
  writeAtomically(*dir, serialize_settings(state.stored));
}

void save_settings_file(settings::State& state) { save_settings_file(state, settings_dir()); }

}  // namespace pondrel
