#include "SettingsFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/RegularFile.h"
#include "platform/UserFolders.h"

std::string GlimraSettingsFolder()
{
  const std::string roaming = kv::platform::RoamingDataFolder();
  if (roaming.empty()) return {};
  return roaming + "/Kelvara Audio/KV Glimra";
}

std::string GlimraSettingsPath(const std::string& fileName)
{
  const std::string folder = GlimraSettingsFolder();
  return folder.empty() ? std::string() : folder + "/" + fileName;
}

std::optional<std::string> ReadSettingsFile(const std::string& path, size_t maxBytes)
{
  // A FIFO in place of a settings file would otherwise hold the plug-in's constructor for ever.
  std::string bytes;
  if (kv::platform::ReadRegularFile(path, bytes, maxBytes) != kv::platform::ReadOutcome::Read) return std::nullopt;
  return bytes;
}

bool ReplaceSettingsFile(const std::string& path, std::string_view bytes)
{
  if (path.empty()) return false;
  if (const size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
    kv::platform::CreateFolders(path.substr(0, slash));
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string RemoteCfgPath() { return GlimraSettingsPath("remote.cfg"); }

RemoteCfg ParseRemoteCfg(std::string_view text)
{
  RemoteCfg cfg;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "enabled") {
      cfg.enabled = value == "1";
    } else if (key == "port" && !value.empty()) {
      // strtol's rules (leading space and a sign) on a bounded copy; the whole value must be the number.
      const std::string copy(value);
      char* stop = nullptr;
      errno = 0;
      const long port = std::strtol(copy.c_str(), &stop, 10);
      if (errno == 0 && stop == copy.c_str() + copy.size() && stop != copy.c_str() && port >= 1024 && port <= 65000)
        cfg.port = int32_t(port);
    }
  }
  return cfg;
}

std::string FormatRemoteCfg(const RemoteCfg& cfg)
{
  return std::string("enabled=") + (cfg.enabled ? "1" : "0") + "\nport=" + std::to_string(cfg.port) + "\n";
}

RemoteCfg LoadRemoteCfg(const std::string& path)
{
  const std::optional<std::string> text = ReadSettingsFile(path, kMaxSettingsFileBytes);
  return text ? ParseRemoteCfg(*text) : RemoteCfg{};
}

bool WriteRemoteCfg(const std::string& path, const RemoteCfg& cfg)
{
  return ReplaceSettingsFile(path, FormatRemoteCfg(cfg));
}
