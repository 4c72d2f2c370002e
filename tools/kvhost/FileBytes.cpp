#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kit/hosting/HostError.h"

namespace kvhost {

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
  constexpr uintmax_t kMaxSize = uintmax_t(1) << 30;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) throw HostError(path + ": no such file");
  if (!std::filesystem::is_regular_file(status)) throw HostError(path + ": not a file");
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw HostError(path + ": " + ec.message());
  if (size > kMaxSize) throw HostError(path + ": file too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError(path + ": cannot open: " + std::strerror(errno));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!bytes.empty()) in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!in) throw HostError(path + ": read error");
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw HostError(path + ": cannot write: " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw HostError(path + ": write error");
}

}  // namespace kvhost
