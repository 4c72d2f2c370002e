// kvshot <product> ...: runs kvshot-<product> with the remaining arguments. The per-product programs are no commands
// of their own: they live in lib/kelvara beside the folder of this program (out/lib/kelvara in the build, ~/.local/lib/
// kelvara when installed).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "ProductKey.h"
#include "Usage.h"

namespace fs = std::filesystem;

namespace {

// The per-product programs there, by the key they are asked for with (ProductKey).
std::map<std::string, fs::path> Programs(const fs::path& folder)
{
  std::map<std::string, fs::path> programs;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("kvshot-", 0) == 0 && it->is_regular_file(ec)) programs[kvshot::ProductKey(name.substr(7))] = it->path();
  }
  return programs;
}

// "a, b, c" in alphabetical order ("none").
std::string KnownProducts(const std::map<std::string, fs::path>& programs)
{
  std::string list;
  for (const auto& entry : programs) list += (list.empty() ? "" : ", ") + entry.first;
  return list.empty() ? "none" : list;
}

}  // namespace

int main(int argc, char** argv)
{
  std::error_code ec;
  const std::map<std::string, fs::path> programs =
    Programs(fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "lib" / "kelvara");
  const bool help = argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
                                  !std::strcmp(argv[1], "help"));
  if (argc < 2 || argv[1][0] == '-' || help) {
    std::FILE* out = help ? stdout : stderr;
    if (!help) std::fprintf(out, "kvshot: name the product first\n");
    std::fprintf(out, "%sproducts: %s\n", kvshot::kUsage, KnownProducts(programs).c_str());
    return help ? 0 : 2;
  }
  const auto found = programs.find(kvshot::ProductKey(argv[1]));
  if (found == programs.end()) {
    std::fprintf(stderr, "kvshot: no product '%s' (known: %s)\n", argv[1], KnownProducts(programs).c_str());
    return 2;
  }
  const fs::path& program = found->second;
  std::vector<char*> args;
  std::string name = program.string();
  args.push_back(name.data());
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(name.c_str(), args.data());
  std::fprintf(stderr, "kvshot: cannot start '%s'\n", name.c_str());
  return 1;
}
