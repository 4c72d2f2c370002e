#include <algorithm>

#include "AlbumState.h"
#include "Files.h"
#include "WorkLog.h"
#include "platform/UserFolders.h"

namespace chronalt {

namespace {
const char kLinkMagic[] = "ALBUMLINK 1\n";
constexpr size_t kLinkMagicLength = 12;

// A field as saving will write it again: carriage returns are never written, so they are not kept either (a key
// of carriage returns alone would be saved empty and come back as another key).
std::string ReadLinkField(const std::string& text, size_t& pos)
{
  std::string field = ReadEscapedLine(text, pos);
  field.erase(std::remove(field.begin(), field.end(), '\r'), field.end());
  return field;
}
}  // namespace

std::string AlbumLink::Serialize(const AlbumState& album)
{
  std::lock_guard guard(album.albumLock);
  if (album.tablePath.empty() && album.songKey.empty()) return {};
  return std::string(kLinkMagic) + EscapeField(album.tablePath) + "\n" + EscapeField(album.songKey) + "\n" + EscapeField(album.songName) +
         "\n" + FormatAlbumSidecar(album.rows);
}

void AlbumLink::Parse(AlbumState& album, const std::string& text)
{
  std::lock_guard guard(album.albumLock);
  const std::string before = album.tablePath;
  album.tablePath.clear();
  album.statusText.clear();
  album.tableRefused = false;
  album.songName.clear();
  album.rows.rows.clear();
  album.ownRowValid = false;
  album.rewriteDueAt = -1.0;
  album.lastRefreshAt = -1e9;
  if (text.size() < kLinkMagicLength || text.compare(0, kLinkMagicLength, kLinkMagic) != 0) {
    album.tableChosen = false;
    album.songKey.clear();
    return;
  }
  size_t pos = kLinkMagicLength;
  album.tablePath = ReadLinkField(text, pos);
  album.songKey = ReadLinkField(text, pos);
  album.songName = ReadLinkField(text, pos);
  // Only a table chosen here may be made anew; the same table handed back by the host stays the user's choice.
  album.tableChosen = album.tableChosen && album.tablePath == before;
  if (!album.tablePath.empty()) album.rows = ParseAlbumSidecar(text.substr(pos));
  if (album.songKey.empty()) album.songKey = MakeRandomId();
}

void WriteAlbumLinkFile(const std::string& settingsFolder, const std::string& tablePath)
{
  const std::string path = AlbumLinkFilePath(settingsFolder);
  if (path.empty()) return;
  // Every missing parent, readable by the user alone like every settings folder of the suite; a failure shows in
  // the write below.
  kv::platform::CreateFolders(settingsFolder);
  WriteFileAtomic(path, tablePath + "\n");
}

}  // namespace chronalt
