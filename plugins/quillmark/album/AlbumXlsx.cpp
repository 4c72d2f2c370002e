/*
 * Builds a one-sheet workbook from XML strings and packs them with JUCE's zip builder. The rows
 * are made first, and each cell gets its look as an index from XlsxStyleTable, which adds fills,
 * borders and formats on demand and reuses equal ones. Those indexes are list positions, so
 * entries are only appended, and the style part is written after the last row has asked for its
 * formats. Sheet name, part paths and relationship ids appear in several strings and must agree.
 */
#include "AlbumXlsx.h"

#include <algorithm>

namespace kelvara {

namespace {

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kGrey = "FF9A9A9A";

// The value goes in unescaped, so it must hold no quotes, ampersands or angle brackets; callers
// here pass cell references, numbers and a constant.
juce::String Attr(const char* name, const juce::String& value) { return juce::String(" ") + name + "=\"" + value + "\""; }

juce::String InlineCell(int column, int row, const juce::String& text, int format)
{
  juce::String cell = "<c" + Attr("r", xlsxCellRef(column, row)) + Attr("s", juce::String(format));
  // An empty cell is still written, because its format carries the fill and border.
  if (text.isEmpty()) return cell + "/>";
  // Inline strings need no shared string table, and a text starting with "=" stays text. The space
  // attribute keeps leading and trailing blanks.
  return cell + Attr("t", "inlineStr") + "><is><t xml:space=\"preserve\">" + xmlEscapeText(text) + "</t></is></c>";
}

void AddZipTextEntry(juce::ZipFile::Builder& zip, const juce::String& path, const juce::String& text, juce::Time time)
{
  // True makes the stream copy the bytes. The builder reads them only in writeToStream, when a
  // temporary such as the styles text is already gone.
  auto* stream = new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
  // The builder takes ownership of the stream and deletes it.
  zip.addEntry(stream, 6, path, time);
}

}  // namespace

juce::String xlsxCellRef(int column, int row)
{
  // Columns count from 0 and rows from 1: column 2, row 5 is "C5". One letter is all there is, so
  // column must stay within 0 to 25.
  return juce::String::charToString(static_cast<juce::juce_wchar>('A' + column)) + juce::String(row);
}

juce::String xmlEscapeText(const juce::String& text)
{
  juce::String out;
  out.preallocateBytes(text.getNumBytesAsUTF8() + 16);
  for (auto p = text.getCharPointer(); !p.isEmpty();) {
    const juce::juce_wchar c = p.getAndAdvance();
    // XML 1.0 does not allow most control characters, and one of them would make the sheet
    // unreadable. Carriage returns are dropped too, so CR LF becomes a plain line feed.
    if (c < 0x20 && c != '\t' && c != '\n') continue;
    switch (c) {
      case '"': out << "&quot;"; break;
      case '&': out << "&amp;"; break;
      case '<': out << "&lt;"; break;
      case '>': out << "&gt;"; break;
      default: out << juce::String::charToString(c);
    }
  }
  return out;
}

// The alpha is always written as FF, so colours that differ only in alpha share one key and one
// style entry.
juce::String xlsxColourKey(juce::Colour colour) { return "FF" + colour.toDisplayString(false); }

juce::Colour tintFromWhite(juce::Colour colour, float proportion)
{
  // Proportion 0 is white and 1 the full colour: pure red at 0.30 keeps red at 255 and brings
  // green and blue to roughly 178. The colour is made opaque first so that its own alpha does not
  // affect the mix.
  return juce::Colours::white.interpolatedWith(colour.withAlpha(static_cast<juce::uint8>(255)), proportion)
      .withAlpha(static_cast<juce::uint8>(255));
}

juce::String formatAlbumTime(int64_t time)
{
  // Zero or less means no time and leaves the cell empty; otherwise local time without the year,
  // such as "05.03. 14:07".
  return time <= 0 ? juce::String() : juce::Time(time).formatted("%d.%m. %H:%M");
}

AlbumSongList sortAlbumSongs(const AlbumSongList& songs)
{
  AlbumSongList sorted = songs;
  // Natural order puts "Song 2" before "Song 10", and false ignores case. Being stable, the sort
  // keeps songs with equal titles in the order they came in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const AlbumSong& a, const AlbumSong& b) { return a.title.compareNatural(b.title, false) < 0; });
  return sorted;
}

XlsxStyleTable::XlsxStyleTable()
{
  // Spreadsheet programs reserve fills 0 and 1 for these two patterns, so own colours start at
  // index 2.
  fills.add("none");
  fills.add("gray125");
  // Border 0 is no border; border 1, the empty key, is the thin grey frame that writeAlbumXlsx
  // refers to by number.
  borders.add("none");
  borders.add("");
  // Format 0 is the default for cells that name none, so it has to stay plain.
  cellFormats.add("0,0,0,0");
  formatIndex["0,0,0,0"] = 0;
}

int XlsxStyleTable::addFill(juce::Colour colour)
{
  const juce::String key = xlsxColourKey(colour);
  // The search skips the two reserved entries. The position returned is the fillId used in the
  // formats.
  for (int i = 2; i < fills.size(); ++i)
    if (fills[i] == key) return i;
  fills.add(key);
  return fills.size() - 1;
}

int XlsxStyleTable::addBorder(juce::Colour colour)
{
  // The comparison holds for any alpha above 0. A fully transparent colour gets the empty key and
  // thus finds border 1.
  const juce::String key = colour.getARGB() > 0x00FFFFFFu ? xlsxColourKey(colour) : juce::String();
  for (int i = 1; i < borders.size(); ++i)
    if (borders[i] == key) return i;
  borders.add(key);
  return borders.size() - 1;
}

int XlsxStyleTable::addCellFormat(int font, int fill, int border, bool wrap)
{
  // The key doubles as the record that toStylesXml splits at the commas: "1,2,1,1" is font 1, fill
  // 2, border 1, wrapped.
  const juce::String key = juce::String(font) + "," + juce::String(fill) + "," + juce::String(border) + "," +
                           (wrap ? "1" : "0");
  if (const auto it = formatIndex.find(key); it != formatIndex.end()) return it->second;
  cellFormats.add(key);
  return formatIndex[key] = cellFormats.size() - 1;
}

juce::String XlsxStyleTable::toStylesXml() const
{
  juce::String x = kXmlHead;
  // The font count is written by hand and must match the list below. The position there is the
  // number passed to addCellFormat: 0 plain, 1 bold, 2 title, 3 small italic, 4 white on the
  // header.
  x << "<styleSheet xmlns=\"" << kMainNs << "\"><fonts count=\"5\">";
  struct Font {
    bool bold, italic;
    int size;
    const char* colour;
  };
  for (const Font f : {Font{false, false, 10, "FF000000"}, Font{true, false, 10, "FF000000"},
                       Font{true, false, 16, "FF000000"}, Font{false, true, 9, "FF666666"},
                       Font{true, false, 10, "FFFFFFFF"}}) {
    x << "<font>" << (f.bold ? "<b/>" : "") << (f.italic ? "<i/>" : "") << "<sz val=\"" << f.size
      << "\"/><color rgb=\"" << f.colour << "\"/><name val=\"Arial\"/><family val=\"2\"/></font>";
  }
  x << "</fonts><fills count=\"" << fills.size() << "\">";
  for (int i = 0; i < fills.size(); ++i) {
    // The first two entries are pattern names, the rest colours. In a solid pattern the foreground
    // colour is the one that shows.
    if (i < 2)
      x << "<fill><patternFill patternType=\"" << fills[i] << "\"/></fill>";
    else
      x << "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" << fills[i]
        << "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
  }
  x << "</fills><borders count=\"" << borders.size() << "\">";
  for (int i = 0; i < borders.size(); ++i) {
    if (i == 0) {
      x << "<border><left/><right/><top/><bottom/><diagonal/></border>";
      continue;
    }
    const juce::String thin = juce::String("style=\"thin\"><color rgb=\"") + kGrey + "\"/>";
    x << "<border><left " << thin << "</left><right " << thin << "</right><top " << thin << "</top>";
    // The channel's colour appears as a thicker bottom line; the other three sides stay grey. The
    // file format fixes the order of the sides.
    if (borders[i].isEmpty())
      x << "<bottom " << thin << "</bottom>";
    else
      x << "<bottom style=\"medium\"><color rgb=\"" << borders[i] << "\"/></bottom>";
    x << "<diagonal/></border>";
  }
  x << "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    << "</cellStyleXfs><cellXfs count=\"" << cellFormats.size() << "\">";
  // Written in list order, since a cell's s attribute is the position in this list.
  for (const juce::String& key : cellFormats) {
    juce::StringArray parts;
    parts.addTokens(key, ",", "");
    x << "<xf numFmtId=\"0\" fontId=\"" << parts[0] << "\" fillId=\"" << parts[1] << "\" borderId=\"" << parts[2]
      << "\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"";
    if (parts[3] == "1")
      x << " applyAlignment=\"1\"><alignment vertical=\"top\" wrapText=\"1\"/></xf>";
    else
      x << "/>";
  }
  x << "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    << "</styleSheet>";
  return x;
}

juce::MemoryBlock writeAlbumXlsx(const juce::String& title, const AlbumSongList& songs, juce::Time writtenAt)
{
  XlsxStyleTable styles;
  // Returns the existing border 1, the number used literally for the header and song cells below.
  styles.addBorder(juce::Colour());
  const int titleFormat = styles.addCellFormat(2, 0, 0, false);
  const int standFormat = styles.addCellFormat(3, 0, 0, false);
  const int headerFill = styles.addFill(juce::Colour(0xFF1E2229));
  const int headerFormat = styles.addCellFormat(4, headerFill, 1, false);

  juce::String rows;
  rows << "<row r=\"1\" ht=\"24\" customHeight=\"1\">" << InlineCell(0, 1, title, titleFormat) << "</row>";
  rows << "<row r=\"2\">"
       << InlineCell(0, 2, "Stand: " + writtenAt.formatted("%d.%m.%Y %H:%M") + " · erstellt von KV Quillmark",
                     standFormat)
       << "</row><row r=\"4\">";
  const char* const headers[] = {"Song", "Projektnotiz", "Kanal", "Kanalnotiz", "Geändert"};
  // Row 4 holds the headers; the frozen pane and the repeated print title further down name the
  // same row.
  for (int c = 0; c < 5; ++c) rows << InlineCell(c, 4, juce::String::fromUTF8(headers[c]), headerFormat);
  rows << "</row>";

  int row = 5;
  const AlbumSongList sorted = sortAlbumSongs(songs);
  for (size_t k = 0; k < sorted.size(); ++k) {
    const AlbumSong& song = sorted[k];
    // A thin spacer row goes between songs and uses up a row number: a first song with two
    // channels fills rows 5 and 6, the spacer is 7 and the next song starts at 8.
    if (k > 0) rows << "<row r=\"" << row++ << "\" ht=\"5\" customHeight=\"1\"/>";
    // Two background colours alternate, and addFill returns the same two indexes again for later
    // songs.
    const int songFill = styles.addFill(juce::Colour(k % 2 ? 0xFFEAF7F8 : 0xFFFFF6E3));
    std::vector<AlbumChannel> channels = song.channels;
    // A song without channels gets one blank channel, so its title and project note still have a
    // row.
    if (channels.empty()) channels.push_back({});
    for (size_t i = 0; i < channels.size(); ++i) {
      const AlbumChannel& ch = channels[i];
      // Channels without a name or colour keep the song's fill and the grey frame.
      int border = 1, strong = songFill, light = songFill;
      if (ch.name.isNotEmpty() && ch.colour.getAlpha() != 0) {
        border = styles.addBorder(ch.colour);
        strong = styles.addFill(tintFromWhite(ch.colour, 0.30f));
        light = styles.addFill(tintFromWhite(ch.colour, 0.16f));
      }
      rows << "<row r=\"" << row << "\">";
      // Title and project note stand in the song's first row only. Later rows get blank cells with
      // the same fill, so the song still looks like one block.
      const int songFormat = styles.addCellFormat(i == 0 ? 1 : 0, songFill, 1, true);
      rows << InlineCell(0, row, i == 0 ? song.title : juce::String(), songFormat);
      rows << InlineCell(1, row, i == 0 ? song.projectNote.trim() : juce::String(), songFormat);
      rows << InlineCell(2, row, ch.name, styles.addCellFormat(0, strong, border, true));
      const int noteFormat = styles.addCellFormat(0, light, border, true);
      rows << InlineCell(3, row, ch.note.trim(), noteFormat);
      rows << InlineCell(4, row, i == 0 ? formatAlbumTime(song.time) : juce::String(), noteFormat);
      rows << "</row>";
      ++row;
    }
  }

  juce::String contentTypes = kXmlHead;
  // Each Override names a part by its path in the package, so these must match the zip entry names
  // at the end.
  contentTypes
      << "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      << "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      << "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      << "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      << "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      << "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>";
  juce::String rels = kXmlHead;
  rels << "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       << "<Relationship Id=\"rId1\" Type=\"" << kRelNs << "/officeDocument\" Target=\"xl/workbook.xml\"/>"
       << "</Relationships>";
  juce::String workbook = kXmlHead;
  // The sheet refers to its part through rId1, which workbookRels resolves. The print title names
  // the sheet, so renaming "Album" means changing both places.
  workbook << "<workbook xmlns=\"" << kMainNs << "\" xmlns:r=\"" << kRelNs << "\">"
           << "<sheets><sheet name=\"Album\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
           << "<definedNames><definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">Album!$4:$4</definedName>"
           << "</definedNames></workbook>";
  juce::String workbookRels = kXmlHead;
  workbookRels << "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               << "<Relationship Id=\"rId1\" Type=\"" << kRelNs
               << "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               << "<Relationship Id=\"rId2\" Type=\"" << kRelNs << "/styles\" Target=\"styles.xml\"/>"
               << "</Relationships>";
  juce::String sheet = kXmlHead;
  // The file format prescribes the order of these elements: views, column widths, rows, margins,
  // page setup.
  sheet << "<worksheet xmlns=\"" << kMainNs << "\" xmlns:r=\"" << kRelNs << "\">"
        << "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
        << "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"4\" topLeftCell=\"A5\" "
           "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
        << "<sheetFormatPr defaultRowHeight=\"13.5\"/><cols>";
  // Widths are in characters, in the order of the headers.
  const int widths[] = {22, 38, 16, 46, 13};
  for (int c = 0; c < 5; ++c)
    sheet << "<col min=\"" << (c + 1) << "\" max=\"" << (c + 1) << "\" width=\"" << widths[c]
          << "\" customWidth=\"1\"/>";
  // Height 0 leaves the number of pages open while the width is fitted to one page; this works
  // only with fitToPage set at the top of the sheet.
  sheet << "</cols><sheetData>" << rows << "</sheetData>"
        << "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.6\" bottom=\"0.6\" header=\"0.3\" footer=\"0.3\"/>"
        << "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/></worksheet>";

  juce::ZipFile::Builder zip;
  AddZipTextEntry(zip, "[Content_Types].xml", contentTypes, writtenAt);
  AddZipTextEntry(zip, "_rels/.rels", rels, writtenAt);
  AddZipTextEntry(zip, "xl/workbook.xml", workbook, writtenAt);
  AddZipTextEntry(zip, "xl/_rels/workbook.xml.rels", workbookRels, writtenAt);
  AddZipTextEntry(zip, "xl/styles.xml", styles.toStylesXml(), writtenAt);
  AddZipTextEntry(zip, "xl/worksheets/sheet1.xml", sheet, writtenAt);
  juce::MemoryOutputStream out;
  zip.writeToStream(out, nullptr);
  return out.getMemoryBlock();
}

}  // namespace kelvara
