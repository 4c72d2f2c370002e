// Brakkor's document archive as a host hands it back: the bytes are restored into a small document of three tracks
// (one persistent id of them unknown to the archive seeds' neighbours), the document is stored again, and what it
// stored must restore cleanly and store back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "DocumentModel.h"
#include "kit/ara/testing/DocumentHost.h"
#include "FuzzCheck.h"

namespace {

using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;
using kvara::testhost::MemoryArchive;

DocumentHost& Host()
{
  static DocumentHost* host = [] {
    auto* h = new DocumentHost(brakkor::BrakkorFactory());
    std::vector<float> quiet(2400, 0.0f);
    quiet[100] = 0.5f;
    std::vector<HostTrack> tracks = {{"Snare Top", "", "top", 48000.0, {quiet}},
                                     {"Snare Bottom", "", "bottom", 48000.0, {quiet, quiet}},
                                     {"OH L", "", "oh", 48000.0, {quiet}}};
    h->AddTracks(tracks);
    return h;
  }();
  return *host;
}

// Restores, then lets the analyses the restore started finish, so that what is stored next does not depend on time.
void Restore(DocumentHost& host, MemoryArchive& archive, bool expectOk)
{
  const bool ok = host.Restore(archive);
  if (expectOk) Check(ok);
  static_cast<brakkor::BrakkorDocumentController&>(host.Controller()).WaitForAnalyses();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  DocumentHost& host = Host();
  MemoryArchive in;
  in.bytes.assign(data, data + size);
  Restore(host, in, false);

  MemoryArchive stored;
  Check(host.Store(stored));
  MemoryArchive again;
  again.bytes = stored.bytes;
  Restore(host, again, true);
  MemoryArchive twice;
  Check(host.Store(twice));
  Check(twice.bytes == stored.bytes);
  return 0;
}
