/*
 * Reads and writes whole files for the command line and tests in advance whether an output path
 * can be used, turning each failure into a HostError that starts with the path, except for an
 * empty one. The two checks write nothing, and what they find can change before WriteFileBytes
 * runs, so that function still reports its own errors.
 */
#include "FileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kit/hosting/HostError.h"
#include "platform/RegularFile.h"

namespace kvhost {

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
  // 2^30 bytes; the same limit goes to the error text.
  constexpr size_t kMaxSize = size_t(1) << 30;
  std::vector<uint8_t> bytes;
  const kv::platform::ReadOutcome outcome = kv::platform::ReadRegularFile(path, bytes, kMaxSize);
  if (outcome != kv::platform::ReadOutcome::Read)
    throw HostError(path + ": " + kv::platform::DescribeRefusal(outcome, kMaxSize));
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  // Truncation happens on opening, so a write that fails later has already lost the old content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw HostError(path + ": cannot write: " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk may show up only here; the stream is tested
  // after it for that reason. EIO supplies a message when errno is 0.
  out.close();
  if (!out) throw HostError(path + ": cannot write: " + std::strerror(errno ? errno : EIO));
}

void CheckWritableFolder(const std::string& folder)
{
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    throw HostError(folder + ": cannot write there: " + (errno == ENOENT ? "no such folder" : std::strerror(errno)));
  if (!S_ISDIR(st.st_mode)) throw HostError(folder + ": cannot write there: not a folder");
  // Creating a file in a folder takes both write and search permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw HostError(folder + ": cannot write there: " + std::strerror(errno));
}

void CheckWritableFile(const std::string& path)
{
  if (path.empty()) throw HostError("an empty output path");
  struct stat st {};
  // A failing stat is no error here, since the output file need not exist yet.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw HostError(path + ": cannot write: it is a folder");
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare "out.wav" has no parent path and is checked against the current folder; "a/out.wav" is
  // checked against "a".
  const std::string dir = folder.empty() ? "." : folder.string();
  if (::stat(dir.c_str(), &st) != 0)
    throw HostError(path + ": cannot write: " + (errno == ENOENT ? "no such folder " + dir : std::strerror(errno)));
  if (!S_ISDIR(st.st_mode)) throw HostError(path + ": cannot write: " + dir + " is not a folder");
  if (::access(dir.c_str(), W_OK | X_OK) != 0) throw HostError(path + ": cannot write: " + std::strerror(errno));
}

}  // namespace kvhost
