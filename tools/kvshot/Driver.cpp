// kvshot <product> ...: runs kvshot-<product> from the folder this program lives in, with the remaining arguments.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ProductSlug.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "kvshot: name the product first: kvshot <product> -o FILE.png [options]\n");
    return 2;
  }
  std::error_code ec;
  const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const std::string slug = kvshot::ProductSlug(argv[1]);
  const fs::path program = dir / ("kvshot-" + slug);
  if (slug.empty() || !fs::is_regular_file(program, ec)) {
    std::vector<std::string> known;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind("kvshot-", 0) == 0) known.push_back(name.substr(7));
    }
    std::sort(known.begin(), known.end());
    std::string list;
    for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
    std::fprintf(stderr, "kvshot: no product '%s' (known: %s)\n", argv[1], list.empty() ? "none" : list.c_str());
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
