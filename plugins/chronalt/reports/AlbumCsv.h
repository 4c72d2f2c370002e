#pragma once
// The album as a CSV file: one line per song with working time, hours, days and first and last day, and a total.
#include <string>

#include "AlbumRows.h"

namespace chronalt {

std::string BuildAlbumCsv(const AlbumTable& rows, int dateFormat, bool decimalComma);
// Quoted (inner quotes doubled) when the text holds the separator, a double quote or a line feed; a text a
// spreadsheet would run as a formula is written as text (CsvTextCell).
std::string QuoteCsvField(const std::string& text, char separator);

}  // namespace chronalt
