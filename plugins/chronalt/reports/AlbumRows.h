#pragma once
// The rows of an album: one per song, matched by key, the newer change winning. They live in a hidden sidecar text
// beside the album table (and after the album link in the plug-in state); the table is only ever written from them.
#include <string>
#include <vector>

namespace kv::platform {
class OpenedFolder;
}

namespace chronalt {

class WorkLog;

struct AlbumRow {
  std::string key;  // 16 hexadecimal digits
  std::string song;
  double changedAt = 0.0;  // wall seconds of the last content change
  double secondsBeforeLog = 0.0;
  double budgetSeconds = 0.0;  // 0 or less: no budget
  std::string logText;         // the song's work-log text

  // Same song, log text and numbers (NaN never equal); key and changedAt are not compared.
  static bool SameContent(const AlbumRow& a, const AlbumRow& b);
};

struct AlbumTable {
  std::vector<AlbumRow> rows;

  // Appends a new key, replaces a row only by a strictly newer one; an empty key changes nothing.
  static bool Upsert(AlbumTable& table, const AlbumRow& row);
  // Sorted by song name in natural order; equal names keep their order.
  static std::vector<AlbumRow> SortedRows(const AlbumTable& table);
};

struct SongSummary {
  double total = 0.0;  // counted seconds plus the time before the log
  int days = 0;        // distinct local days on which a counted entry starts
  double firstStart = 0.0;
  double lastEnd = 0.0;
};

// Backslash, tab and line feed escaped; carriage returns dropped.
std::string EscapeField(const std::string& text);
std::string UnescapeField(const std::string& text);
// The unescaped bytes from pos to the next line feed; pos moves past it.
std::string ReadEscapedLine(const std::string& text, size_t& pos);

std::string AlbumSidecarPath(const std::string& tablePath);
std::string FileStem(const std::string& path);
std::string FormatAlbumSidecar(const AlbumTable& table);
// Never fails: a foreign header gives no rows, bad lines are skipped one by one.
AlbumTable ParseAlbumSidecar(const std::string& text);
// False, with out untouched, when the sidecar cannot be read or is not one.
bool ReadAlbumSidecar(const std::string& tablePath, AlbumTable& out);
// The same of the sidecar file at name in an opened folder (never through a link at the name).
bool ReadAlbumSidecarAt(const kv::platform::OpenedFolder& folder, const std::string& name, AlbumTable& out);
bool MergeAlbumRows(AlbumTable& target, const AlbumTable& source);
SongSummary SummariseSongLog(const AlbumRow& row);
// The same of a log already parsed from the row.
SongSummary SummariseSongLog(const AlbumRow& row, const WorkLog& log);

}  // namespace chronalt
