#pragma once
// State chunks written field by field, as a stored project holds them, so a test can hand a restore any bytes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/core/IByteChunk.h"

namespace chronalt::test {

struct ChunkWriter {
  iplug::IByteChunk chunk;
  ChunkWriter& I32(int32_t v) { chunk.Put(&v); return *this; }
  ChunkWriter& F64(double v) { chunk.Put(&v); return *this; }
  ChunkWriter& F32(float v) { chunk.Put(&v); return *this; }
  ChunkWriter& Str(const std::string& s) { chunk.PutStr(s); return *this; }
  ChunkWriter& Params(std::initializer_list<double> values)
  {
    for (double v : values) F64(v);
    return *this;
  }
  std::vector<uint8_t> Bytes() const { return {chunk.GetData(), chunk.GetData() + chunk.Size()}; }
};

// What a project may carry into shared files: its name, log, team file, logo and album link. The rest is fixed: a
// typed name, and time counted on every tick (both count sources off), so a test can tell that ticks ran.
struct StoredTexts {
  std::string projectName = "Night Drive";
  std::string logText = "CHRONALT-LOG\t1\n";
  std::string teamFile, logoFile, albumLink;
};

inline ChunkWriter StoredState(const StoredTexts& t)
{
  ChunkWriter w;
  w.I32(1).F64(0).Str(t.projectName).I32(0).Str(t.logText).Str("ann").Str(t.teamFile).Str(t.logoFile).I32(1);
  w.I32(840).I32(468).F32(1.0f);
  w.Params({1, 0, 0, 50, 0, 5, 0, 0, 0, 0, 0, 0});
  w.Str(t.albumLink);
  return w;
}

// An album link with this key and no rows.
inline std::string AlbumLinkText(const std::string& table, const std::string& key = "0123456789abcdef")
{
  return "ALBUMLINK 1\n" + table + "\n" + key + "\n\nCHRONALT-ALBUM 1\n";
}

// One item below a folder: a file's bytes, where a link leads, or a folder.
struct FolderItem {
  std::string kind, bytes;
  bool operator==(const FolderItem&) const = default;
};
// A failure shows the start of a file, not all of it.
inline void PrintTo(const FolderItem& item, std::ostream* os)
{
  *os << item.kind << " " << item.bytes.size() << " bytes \"" << item.bytes.substr(0, 32) << "\"";
}

inline std::map<std::string, FolderItem> FolderContents(const std::string& folder)
{
  std::map<std::string, FolderItem> contents;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(item.path(), folder).string();
    if (item.is_symlink()) contents[name] = {"link", std::filesystem::read_symlink(item.path()).string()};
    else if (item.is_directory()) contents[name] = {"folder", ""};
    else {
      std::ostringstream bytes;
      bytes << std::ifstream(item.path(), std::ios::binary).rdbuf();
      contents[name] = {"file", bytes.str()};
    }
  }
  return contents;
}

}  // namespace chronalt::test
