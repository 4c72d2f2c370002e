#include "SharedLibrary.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "HostError.h"

namespace kvhost {

namespace {

// The system loader trusts an object's headers and may crash on a file cut short, so every header table and loaded
// segment must lie inside the file before it is mapped. Files that are not 64-bit ELF are left to the loader's own
// refusal.
bool CutShort(const std::string& path, uint64_t size)
{
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof(header))) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
  auto inside = [size](uint64_t offset, uint64_t count, uint64_t entry) {
    return offset <= size && (entry == 0 || count <= (size - offset) / entry);
  };
  if (header.e_phentsize != sizeof(Elf64_Phdr) || !inside(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr)) ||
      !inside(header.e_shoff, header.e_shnum, header.e_shentsize))
    return true;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  file.seekg(std::streamoff(header.e_phoff));
  if (!file.read(reinterpret_cast<char*>(segments.data()), std::streamsize(segments.size() * sizeof(Elf64_Phdr))))
    return true;
  for (const Elf64_Phdr& segment : segments)
    if (!inside(segment.p_offset, segment.p_filesz, 1)) return true;
  return false;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path)
{
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw HostError(path + ": no such file");
  if (!std::filesystem::is_regular_file(path, ec)) throw HostError(path + ": not a plug-in file");
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || CutShort(path, size)) throw HostError(path + ": cannot load: the file is cut short");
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
