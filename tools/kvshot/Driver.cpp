// kvshot <product> ...: runs kvshot-<product> with the remaining arguments. The per-product programs are no commands
// of their own: they live in lib/kelvara beside the folder of this program (out/lib/kelvara in the build, ~/.local/lib/
// kelvara when installed).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ProductSlug.h"
#include "Usage.h"

namespace fs = std::filesystem;

namespace {

// The products there are programs for, in alphabetical order, as "a, b, c" ("none").
std::string KnownProducts(const fs::path& folder)
{
  std::vector<std::string> known;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("kvshot-", 0) == 0) known.push_back(name.substr(7));
  }
  std::sort(known.begin(), known.end());
  std::string list;
  for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
  return list.empty() ? "none" : list;
}

}  // namespace

int main(int argc, char** argv)
{
  std::error_code ec;
  const fs::path programs = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "lib" / "kelvara";
  const bool help = argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
                                  !std::strcmp(argv[1], "help"));
  if (argc < 2 || argv[1][0] == '-' || help) {
    std::FILE* out = help ? stdout : stderr;
    if (!help) std::fprintf(out, "kvshot: name the product first\n");
    std::fprintf(out, "%sproducts: %s\n", kvshot::kUsage, KnownProducts(programs).c_str());
    return help ? 0 : 2;
  }
  const std::string slug = kvshot::ProductSlug(argv[1]);
  const fs::path program = programs / ("kvshot-" + slug);
  if (slug.empty() || !fs::is_regular_file(program, ec)) {
    std::fprintf(stderr, "kvshot: no product '%s' (known: %s)\n", argv[1], KnownProducts(programs).c_str());
    return 2;
  }
  std::vector<char*> args;
  std::string name = program.string();
  args.push_back(name.data());
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(name.c_str(), args.data());
  std::fprintf(stderr, "kvshot: cannot start '%s'\n", name.c_str());
  return 1;
}
