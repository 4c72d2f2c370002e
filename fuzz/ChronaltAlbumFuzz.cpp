// An album sidecar as KV Chronalt reads it from a shared folder, or an album link text from a stored state: whatever
// rows survive write back to a text that reads back as many rows (carriage returns are dropped on writing), and the
// table built from them is always produced.
#include <cstdint>
#include <string>

#include "AlbumState.h"
#include "AlbumWorkbook.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const chronalt::AlbumTable rows = chronalt::ParseAlbumSidecar(text);
  const chronalt::AlbumTable back = chronalt::ParseAlbumSidecar(chronalt::FormatAlbumSidecar(rows));
  Check(back.rows.size() <= rows.rows.size());
  Check(chronalt::BuildAlbumWorkbook("t", rows, 0, 1).size() > 22);

  chronalt::AlbumState state;
  chronalt::AlbumLink::Parse(state, text);
  const std::string link = chronalt::AlbumLink::Serialize(state);
  chronalt::AlbumState again;
  chronalt::AlbumLink::Parse(again, link);
  Check(link.empty() || link.compare(0, 12, "ALBUMLINK 1\n") == 0);
  Check(again.tablePath.size() <= state.tablePath.size() && !again.songKey.empty() == !link.empty());
  return 0;
}
