#pragma once
// The album table: a songs sheet with live sums and a sheet of every song's work-log lines, generated whole from
// the album rows (nothing is ever read back from it).
#include <string>

#include "AlbumRows.h"

namespace chronalt {

std::string BuildAlbumWorkbook(const std::string& title, const AlbumTable& rows, double now, int dateFormat);

// A sheet name spreadsheet programs accept: without : \ / ? * [ ], at most 31 characters, never empty.
std::string SheetName(const std::string& text);

}  // namespace chronalt
