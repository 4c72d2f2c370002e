#include "SharedLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "HostError.h"
#include "platform/RegularFile.h"

namespace kvhost {

namespace {

using kv::platform::ReadFullyAt;

// The system loader trusts an object's headers and may crash on a file cut short, so every header table and loaded
// segment must lie inside the file before it is mapped. Files that are not 64-bit ELF are left to the loader's own
// refusal.
bool CutShort(int fd, uint64_t size)
{
  Elf64_Ehdr header{};
  if (!ReadFullyAt(fd, 0, &header, sizeof(header))) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
  auto inside = [size](uint64_t offset, uint64_t count, uint64_t entry) {
    return offset <= size && (entry == 0 || count <= (size - offset) / entry);
  };
  if (header.e_phentsize != sizeof(Elf64_Phdr) || !inside(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr)) ||
      !inside(header.e_shoff, header.e_shnum, header.e_shentsize))
    return true;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!ReadFullyAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr))) return true;
  for (const Elf64_Phdr& segment : segments)
    if (!inside(segment.p_offset, segment.p_filesz, 1)) return true;
  return false;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path)
{
  // Opened without waiting and only as a regular file: a FIFO named like a plug-in must not hold the host.
  kv::platform::ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = kv::platform::OpenRegularFile(path, outcome, size);
  if (outcome == kv::platform::ReadOutcome::NotRegular) throw HostError(path + ": not a plug-in file");
  if (fd < 0) throw HostError(path + ": " + kv::platform::DescribeRefusal(outcome, 0));
  const bool cutShort = CutShort(fd, size);
  ::close(fd);
  if (cutShort) throw HostError(path + ": cannot load: the file is cut short");
  mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    const char* error = dlerror();
    std::string reason = error ? error : "unknown reason";
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);  // the loader repeats the path
    throw HostError(path + ": cannot load: " + reason);
  }
}

SharedLibrary::~SharedLibrary() { dlclose(mHandle); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(mHandle, name); }

}  // namespace kvhost
