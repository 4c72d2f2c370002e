#include "ProjectFileBytes.h"

#include <unistd.h>

#include <cerrno>

#include "platform/RegularFile.h"

namespace kelvara {

bool readRegularFileBytes(const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes)
{
  out.reset();
  kv::platform::ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = kv::platform::OpenRegularFile(file.getFullPathName().toStdString(), outcome, size);
  if (fd < 0) return false;
  const bool ok = maxBytes >= 0 && size <= uint64_t(maxBytes);
  if (ok) {
    out.setSize(size_t(size));
    size_t done = 0;
    while (done < out.getSize()) {
      const ssize_t n = read(fd, static_cast<char*>(out.getData()) + done, out.getSize() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    out.setSize(done);  // a file cut while we read gives what was there; one that grew, what it held when opened
  }
  close(fd);
  return ok;
}

}  // namespace kelvara
