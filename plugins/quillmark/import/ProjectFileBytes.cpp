#include "ProjectFileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvara {

bool readRegularFileBytes(const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes)
{
  out.reset();
  const juce::String path = file.getFullPathName();
  if (path.isEmpty()) return false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked on the opened descriptor.
  const int fd = open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= maxBytes;
  if (ok) {
    out.setSize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.getSize()) {
      const ssize_t n = read(fd, static_cast<char*>(out.getData()) + done, out.getSize() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    out.setSize(done);  // a file cut while we read gives what was there
  }
  close(fd);
  if (!ok) out.reset();
  return ok;
}

}  // namespace kelvara
