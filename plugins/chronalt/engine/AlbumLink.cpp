#include "AlbumLink.h"

namespace chronalt {

bool AlbumState::IsLinked() const
{
  std::lock_guard guard(lock);
  return !tablePath.empty();
}

void AlbumLink::Parse(AlbumState& album, const std::string& text)
{
  std::lock_guard guard(album.lock);
  album.tablePath.clear();
  album.linkText.clear();
  static const std::string kMagic = "ALBUMLINK 1\n";
  if (text.compare(0, kMagic.size(), kMagic) != 0) return;
  // The table itself is read by the album code of the reports; until then the link is only carried along.
  album.linkText = text;
}

std::string AlbumLink::Serialize(const AlbumState& album)
{
  std::lock_guard guard(album.lock);
  return album.linkText;
}

}  // namespace chronalt
