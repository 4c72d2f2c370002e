// A KV Quillmark album sidecar as other programs, hosts or computers may leave it. The songs read must write back
// in a form that reads to the same songs.
#include <cstdint>

#include "album/AlbumRecords.h"
#include "import/Utf8Text.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const juce::String text = kelvara::textFromUtf8(reinterpret_cast<const char*>(data), size);
  const kelvara::AlbumSongList songs = kelvara::readAlbumSidecar(text);
  const kelvara::AlbumSongList back = kelvara::readAlbumSidecar(kelvara::writeAlbumSidecar(songs));
  Check(back.size() == songs.size());
  for (size_t i = 0; i < songs.size(); ++i) {
    Check(back[i].id == songs[i].id && back[i].title == songs[i].title && back[i].time == songs[i].time);
    Check(back[i].channels.size() == songs[i].channels.size());
  }
  return 0;
}
