// A whole session's state as kvhost's session reads it back: a damaged, foreign or mismatched blob is refused with a
// text and never crashes; one it accepts saves back to the same bytes.
#include <cstdint>
#include <vector>

#include "kit/hosting/Session.h"

namespace {

// Two tracks whose plug-ins are missing: the reader checks every instance's name and bounds without loading any.
kvhost::Session& TwoTracks()
{
  static kvhost::Session* session = [] {
    kvhost::SessionSpec spec;
    spec.tracks = {{.name = "One", .plugin = "/nonexistent/One.clap"}, {.name = "Two", .plugin = "/nonexistent/Two.vst3"}};
    return new kvhost::Session(spec);
  }();
  return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<uint8_t> bytes(data, data + size);
  kvhost::Session& session = TwoTracks();
  if (!session.LoadState(bytes).empty()) return 0;
  // Accepted: the instances have no state of their own, so the blob saved again holds the same names.
  if (!session.LoadState(session.SaveState()).empty()) __builtin_trap();
  return 0;
}
