#pragma once
// The song's link to an album table, as far as the tracker itself needs it: the link text is kept as stored so a
// project saves it back unchanged. The album table, its rows and its worker come with the reports.
#include <mutex>
#include <string>

namespace chronalt {

struct AlbumState {
  mutable std::mutex lock;
  std::string tablePath;  // empty: not linked
  std::string linkText;   // the stored link text, "ALBUMLINK 1" first; empty when unlinked

  bool IsLinked() const;
};

namespace AlbumLink {
// Takes the link from a stored text; an empty or foreign text leaves the song unlinked.
void Parse(AlbumState& album, const std::string& text);
std::string Serialize(const AlbumState& album);
}  // namespace AlbumLink

}  // namespace chronalt
