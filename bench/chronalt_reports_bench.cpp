// KV Chronalt's exports of a 10,000-entry work log (workbook, PDF with a 600 x 150 logo, CSV, text report), the
// workbook beside libxlsxwriter writing the same cells, the album worker's rewrite of 20 songs of 1,000 entries, and
// the idle tick's once-a-second hand-over of a 20,000-entry song to the album.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "AlbumState.h"
#include "CText.h"
#include "PdfReport.h"
#include "TextReports.h"
#include "WorkLogWorkbook.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr double kStart = 1709283600.0;

chronalt::WorkLog MakeLog(int entries, const char* person = "ann")
{
  chronalt::WorkLog log;
  for (int i = 0; i < entries; ++i) {
    chronalt::LogEntry e;
    e.id = chronalt::FormatC("%016x", i);
    e.person = i % 3 == 0 ? "bob" : person;
    e.start = kStart + i * 4000.0;
    e.end = e.start + 1800.0 + (i % 7) * 60.0;
    e.comment = i % 4 == 0 ? "vocal comping, second verse" : "";
    e.changed = e.end;
    log.entries.push_back(e);
  }
  return log;
}

const chronalt::ExportRequest& Request()
{
  static const chronalt::ExportRequest request = [] {
    setenv("TZ", "UTC0", 1);
    chronalt::ExportRequest r = chronalt::BuildExportRequest(MakeLog(10000).entries, 3600, "Night Drive", 50, "EUR", "\u20AC", kStart,
                                                             chronalt::kCreatedByText, true, 200, 0);
    r.logo.width = 600;
    r.logo.height = 150;
    r.logo.pixels.assign(600 * 150 * 3, 0x80);
    return r;
  }();
  return request;
}

std::string TempPath(const char* name) { return (kelvara::test::ProcessTempFolder() / name).string(); }

void BM_ExportWorkbook(benchmark::State& state)
{
  const chronalt::ExportRequest& r = Request();
  for (auto _ : state) benchmark::DoNotOptimize(chronalt::BuildWorkLogWorkbook(r));
}
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond);

// Ours including the file write, as libxlsxwriter's figure includes it.
void BM_ExportWorkbookToFile(benchmark::State& state)
{
  const chronalt::ExportRequest& r = Request();
  const std::string path = TempPath("kv-chronalt-bench-ours.xlsx");
  for (auto _ : state) {
    const std::string bytes = chronalt::BuildWorkLogWorkbook(r);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ::unlink(path.c_str());
}
BENCHMARK(BM_ExportWorkbookToFile)->Unit(benchmark::kMillisecond);

// The same sheet, cells and formulas through libxlsxwriter (its default, compressing writer).
void BM_LibxlsxwriterWorkbook(benchmark::State& state)
{
  const chronalt::ExportRequest& r = Request();
  const std::string path = TempPath("kv-chronalt-bench-lib.xlsx");
  for (auto _ : state) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Work log");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* num = workbook_add_format(wb);
    format_set_num_format_index(num, 2);
    worksheet_write_string(ws, 0, 0, "Project", bold);
    worksheet_write_string(ws, 0, 1, r.projectName.c_str(), bold);
    worksheet_write_string(ws, 1, 0, "Hourly rate", nullptr);
    worksheet_write_number(ws, 1, 1, r.hourlyRate, num);
    worksheet_write_string(ws, 1, 2, r.currencyCode.c_str(), nullptr);
    int row = 5;
    for (const chronalt::ReportRow& rr : r.rows) {
      worksheet_write_string(ws, lxw_row_t(row), 0, rr.date.c_str(), nullptr);
      worksheet_write_string(ws, lxw_row_t(row), 1, rr.person.c_str(), nullptr);
      worksheet_write_string(ws, lxw_row_t(row), 2, rr.start.c_str(), nullptr);
      worksheet_write_string(ws, lxw_row_t(row), 3, rr.end.c_str(), nullptr);
      worksheet_write_string(ws, lxw_row_t(row), 4, rr.duration.c_str(), nullptr);
      worksheet_write_number(ws, lxw_row_t(row), 5, rr.hours, num);
      worksheet_write_formula_num(ws, lxw_row_t(row), 6, chronalt::FormatC("=F%d*$B$2", row + 1).c_str(), num, rr.amount);
      worksheet_write_string(ws, lxw_row_t(row), 7, rr.comment.c_str(), nullptr);
      ++row;
    }
    worksheet_write_formula_num(ws, lxw_row_t(row), 5, chronalt::FormatC("=SUM(F6:F%d)", row).c_str(), num, r.totalHours);
    worksheet_write_formula_num(ws, lxw_row_t(row), 6, chronalt::FormatC("=SUM(G6:G%d)", row).c_str(), num, r.totalAmount);
    workbook_close(wb);
  }
  ::unlink(path.c_str());
}
BENCHMARK(BM_LibxlsxwriterWorkbook)->Unit(benchmark::kMillisecond);

void BM_ExportPdfWithLogo(benchmark::State& state)
{
  const chronalt::ExportRequest& r = Request();
  for (auto _ : state) benchmark::DoNotOptimize(chronalt::BuildPdfReport(r));
}
BENCHMARK(BM_ExportPdfWithLogo)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state)
{
  const chronalt::ExportRequest& r = Request();
  for (auto _ : state) benchmark::DoNotOptimize(chronalt::BuildCsvTable(r));
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_ExportTextReport(benchmark::State& state)
{
  const chronalt::ExportRequest& r = Request();
  for (auto _ : state) benchmark::DoNotOptimize(chronalt::BuildTextReport(r));
}
BENCHMARK(BM_ExportTextReport)->Unit(benchmark::kMillisecond);

// Building the report from the log, as each export starts.
void BM_BuildExportRequest(benchmark::State& state)
{
  setenv("TZ", "UTC0", 1);
  const chronalt::WorkLog log = MakeLog(10000);
  for (auto _ : state)
    benchmark::DoNotOptimize(chronalt::BuildExportRequest(log.entries, 3600, "Night Drive", 50, "EUR", "\u20AC", kStart, chronalt::kCreatedByText, true, 0, 0));
}
BENCHMARK(BM_BuildExportRequest)->Unit(benchmark::kMillisecond);

// One rewrite job on the worker: read and merge the sidecar, write sidecar and table (20 songs of 1,000 entries).
void BM_AlbumRewriteJob(benchmark::State& state)
{
  setenv("TZ", "UTC0", 1);
  const std::string folder = TempPath("kv-chronalt-bench-album");
  std::filesystem::create_directories(folder);
  chronalt::AlbumState album;
  album.tablePath = folder + "/Album.xlsx";
  chronalt::AlbumTable rows;
  for (int s = 0; s < 20; ++s) {
    chronalt::AlbumRow row;
    row.key = chronalt::FormatC("%016x", s + 1);
    row.song = chronalt::FormatC("Song %d", s + 1);
    row.changedAt = 1;
    row.logText = MakeLog(1000).Serialize();
    rows.rows.push_back(row);
  }
  bool retry = false;
  chronalt::WriteAlbumFiles(album.tablePath, chronalt::CheckAlbumFiles(album.tablePath, true), rows, 0, retry);
  for (auto _ : state) {
    chronalt::AlbumSyncJob job;
    job.state = &album;
    job.tablePath = album.tablePath;
    job.ownRow = rows.rows[0];
    job.rows = rows;
    job.write = true;
    job.Run();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AlbumRewriteJob)->Unit(benchmark::kMillisecond);

// The idle tick's hand-over of a 20,000-entry song whose content did not change since the last second: the log
// text taken, the own row rebuilt and compared (no job starts).
void BM_AlbumHandOver(benchmark::State& state)
{
  const chronalt::WorkLog log = MakeLog(20000);
  chronalt::AlbumState album;
  album.tablePath = TempPath("kv-chronalt-bench-nowhere/Album.xlsx");
  album.songKey = "0123456789abcdef";
  chronalt::SongData data;
  data.projectName = "Song";
  data.logText = log.Serialize();
  album.ScheduleWrite(0, data);
  album.JoinWorker();
  double now = 1;
  for (auto _ : state) {
    chronalt::SongData tick;
    tick.projectName = "Song";
    tick.logText = log.Serialize();
    album.ScheduleWrite(now, tick);  // within 10 s of the last job and nothing changed: no job
    now += 1e-6;
  }
}
BENCHMARK(BM_AlbumHandOver)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
