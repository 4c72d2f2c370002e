// ferrowin_link_peer PLUGIN send|receive SECONDS DBFS [TRACK]: prints "input LUFS output LUFS".
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "LinkPeer.h"

// Runs one peer from the command line and reports through stdout and the exit code: 0 after a
// result, 1 after an exception, 2 for missing arguments.
int main(int argc, char** argv)
{
  if (argc < 5) {
    std::fprintf(stderr, "usage: ferrowin_link_peer PLUGIN send|receive SECONDS DBFS [TRACK]\n");
    return 2;
  }
  ferrowin::test::PeerOptions options;
  options.plugin = argv[1];
  // Any word other than "receive" selects sending, misspellings included.
  options.receive = std::string(argv[2]) == "receive";
  // Text that is no number reads as 0, which still renders the 6 s minimum.
  options.seconds = std::atof(argv[3]);
  options.levelDbfs = std::atof(argv[4]);
  if (argc > 5) options.track = argv[5];
  try {
    const ferrowin::test::PeerResult r = ferrowin::test::RunPeer(options);
    std::printf("input %.3f output %.3f\n", r.inputLufs, r.outputLufs);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ferrowin_link_peer: %s\n", e.what());
    return 1;
  }
}
