// The export, logo and album actions of the editor: the editor opens the dialogs, these build, write and report.
#include "AlbumCsv.h"
#include "Chronalt.h"
#include "CText.h"
#include "Clock.h"
#include "Files.h"
#include "PdfReport.h"
#include "TextReports.h"
#include "Translations.h"
#include "WorkLogWorkbook.h"
#include "platform/Clipboard.h"
#include "platform/OpenLink.h"

using chronalt::ExportRequest;

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
  // The size test comes first so the subtraction cannot wrap. Case counts: "report.PDF" does not
  // end with ".pdf".
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Each kind other than 0 and 1 is a workbook. WriteExport chooses its builder by the same rule, so
// the two must change together.
const char* Chronalt::ExportExtension(int kind) { return kind == 0 ? "pdf" : kind == 1 ? "csv" : "xlsx"; }

// The parameters, budget and clock are read before stateLock is taken; the entries, carried time,
// project name and logo are read under one hold, so they belong to the same moment.
ExportRequest Chronalt::MakeExportRequest() const
{
  const chronalt::Currency& currency = chronalt::CurrencyOf(ParamInt(chronalt::kCurrency));
  const double rate = ParamValue(chronalt::kHourlyRate);
  const int dateFormat = ParamInt(chronalt::kDateFormat);
  const double budgetHours = GetBudgetSeconds() / 3600.0;
  const double now = chronalt::WallSeconds();
  std::lock_guard lock(stateLock);
  ExportRequest r = chronalt::BuildExportRequest(workLog.entries, carriedSeconds, projectName, rate, currency.code, currency.symbol, now,
                                                 chronalt::kCreatedByText, currency.decimalComma, budgetHours, dateFormat);
  r.logo = logo;
  return r;
}

// The name is put together first and cleaned as a whole, so the project name and the formatted
// date both pass through SanitizeFileName.
std::string Chronalt::ExportFileName(int kind) const
{
  std::string name = ProjectName();
  if (name.empty()) name = chronalt::Tr("Project");
  return chronalt::SanitizeFileName("Chronalt - " + name + " - " + chronalt::FormatDate(chronalt::WallSeconds(), ParamInt(chronalt::kDateFormat)) +
                                    "." + ExportExtension(kind));
}

// Here kind 0 is the text report and any other value the tab-separated table, unlike the kinds of
// ExportExtension.
void Chronalt::CopyReport(int kind)
{
  const ExportRequest r = MakeExportRequest();
  const std::string text = kind == 0 ? chronalt::BuildTextReport(r) : chronalt::BuildTabTable(r);
  if (!kv::platform::CopyTextToClipboard(text)) ShowStatus("COPY FAILED");
  else ShowStatus(kind == 0 ? "REPORT COPIED - PASTE IT INTO AN E-MAIL" : "TABLE COPIED - PASTE IT INTO EXCEL OR NUMBERS");
}

// An empty path ends the action without a status message. The path is taken by value because a
// missing extension is added to it: "report" with kind 1 is written as "report.csv".
void Chronalt::WriteExport(int kind, const ExportRequest& request, std::string path)
{
  if (path.empty()) return;
  const std::string extension = std::string(".") + ExportExtension(kind);
  if (!EndsWith(path, extension)) path += extension;
  const std::string bytes = kind == 0   ? chronalt::BuildPdfReport(request)
                            : kind == 1 ? chronalt::BuildCsvTable(request)
                                        : chronalt::BuildWorkLogWorkbook(request);
  ShowStatus(chronalt::WriteFileDirect(path, bytes) ? "EXPORTED" : "EXPORT FAILED");
}

// Returns false with both outputs untouched when no album is linked.
bool Chronalt::MakeAlbumCsv(std::string& text, std::string& fileName)
{
  if (!album.IsLinked()) return false;
  const bool decimalComma = chronalt::CurrencyOf(ParamInt(chronalt::kCurrency)).decimalComma;
  const int dateFormat = ParamInt(chronalt::kDateFormat);
  std::string path;
  {
    std::lock_guard lock(album.albumLock);
    // A copy, so the song's own row can be merged in for the export without changing the album's
    // table.
    chronalt::AlbumTable rows = album.rows;
    if (album.ownRowValid) {
      chronalt::AlbumRow own = album.ownRow;
      // Later than any real clock time, so this row counts as the newest version of the song's
      // entry. Only the copy is marked.
      own.changedAt = 1e300;
      chronalt::AlbumTable::Upsert(rows, own);
    }
    text = chronalt::BuildAlbumCsv(rows, dateFormat, decimalComma);
    path = album.tablePath;
  }
  fileName = chronalt::SanitizeFileName(chronalt::FileStem(path) + ".csv");
  return true;
}

void Chronalt::WriteAlbumCsv(const std::string& text, std::string path)
{
  if (path.empty()) return;
  if (!EndsWith(path, ".csv")) path += ".csv";
  ShowStatus(chronalt::WriteFileDirect(path, text) ? "EXPORTED" : "EXPORT FAILED");
}

// The file is read and decoded before the lock is taken, so other users of stateLock do not wait
// for it. On failure the earlier logo and its path stay.
void Chronalt::SetLogoFromFile(const std::string& path)
{
  if (path.empty()) return;
  chronalt::LogoImage image;
  if (!chronalt::LoadLogoImage(path, image)) {
    ShowStatus("COULD NOT READ THIS IMAGE (PNG OR JPG PLEASE)");
    return;
  }
  {
    // Image and path change under one hold, so a reader holding the lock sees a matching pair.
    std::lock_guard lock(stateLock);
    logo = std::move(image);
    logoPath = path;
  }
  ShowStatus("LOGO ADDED TO THE PDF REPORT");
}

void Chronalt::RemoveLogo()
{
  std::lock_guard lock(stateLock);
  logo = chronalt::LogoImage();
  logoPath.clear();
}

// Returns a copy, which the caller can use after the lock is released.
chronalt::LogoImage Chronalt::Logo() const
{
  std::lock_guard lock(stateLock);
  return logo;
}

// The three failure codes return before anything is remembered, so a failed join leaves
// lastAlbumFolder and the link file as they were. Any other code is treated as joined.
int Chronalt::JoinAlbum(const std::string& path, bool create)
{
  const int code = album.Join(path, create, chronalt::SteadySeconds());
  switch (code) {
    case chronalt::AlbumState::kNotOurTable: ShowStatus("THIS TABLE WAS NOT MADE BY CHRONALT"); return code;
    case chronalt::AlbumState::kNotFound: ShowStatus("ALBUM NOT FOUND"); return code;
    case chronalt::AlbumState::kCannotCreate: ShowStatus("COULD NOT CREATE THE FILE"); return code;
    default: break;
  }
  // When JoinLastAlbum calls, path refers to lastAlbumFolder itself and this assignment changes
  // nothing.
  lastAlbumFolder = path;
  chronalt::WriteAlbumLinkFile(chronalt::GetSettingsFolder(), path);
  // Reset before SyncAlbum runs, so the time of an earlier sync does not count for the album just
  // joined.
  albumLastSync.store(-1.0);
  SyncAlbum(chronalt::SteadySeconds());
  ShowStatus(create ? "ALBUM CREATED" : "ADDED TO THE ALBUM");
  return code;
}

void Chronalt::JoinLastAlbum()
{
  if (!lastAlbumFolder.empty()) JoinAlbum(lastAlbumFolder, false);
}

// lastAlbumFolder is not cleared here, so JoinLastAlbum can link the same album again.
void Chronalt::UnlinkAlbum()
{
  album.Unlink();
  ShowStatus("UNLINKED - THE SONG STAYS IN THE TABLE");
}

// Text of blanks alone gives an empty name. The sync time is reset after the name is stored, and
// no sync is started here.
void Chronalt::SetAlbumSongName(const std::string& text)
{
  const std::string name = chronalt::Trim(text);
  {
    std::lock_guard lock(album.albumLock);
    album.songName = name;
  }
  albumLastSync.store(-1.0);
}

// The path is copied under the lock, and the file checks and the opening run after its release.
// Only a regular file with an xlsx name is handed to the system; otherwise the result is false and
// no status is shown.
bool Chronalt::OpenAlbumTable()
{
  std::string path;
  {
    std::lock_guard lock(album.albumLock);
    path = album.tablePath;
  }
  if (!chronalt::IsXlsxName(path) || !chronalt::IsRegularFile(path)) return false;
  return kv::platform::OpenLink(path);
}
