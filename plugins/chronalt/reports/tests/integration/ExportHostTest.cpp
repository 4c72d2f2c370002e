// The editor of Chronalt.vst3 and Chronalt.clap in a real X11 window of a private server, clicked through XTest:
// the Excel row of the export menu writes a workbook LibreOffice reads, the PDF row a report qpdf passes. The file
// dialog is the test's own program, put first on PATH in place of the desktop's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ReportTools.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/KitChunk.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"

namespace {

using namespace kvhost;
using chronalt::test::Quoted;
using chronalt::test::RunTool;

const Format kVst3{"VST3", KV_CHRONALT_VST3};
const Format kClap{"CLAP", KV_CHRONALT_CLAP};

class ExportInHost : public ::testing::TestWithParam<Format> {};

void Click(EditorWindow& window, int x, int y)
{
  ASSERT_EQ(window.SendAll({{EditorInput::Move, x, y}, {EditorInput::Press, x, y}, {EditorInput::Release, x, y}}), "");
  window.Serve();
}

// Entries in the saved state: lines of the work-log text that begin with "E" and a tab.
size_t EntriesOf(ThrowingPlugin& plugin)
{
  const std::vector<uint8_t> chunk = KitChunkOf(plugin.SaveState());
  const std::string bytes(chunk.begin(), chunk.end());
  size_t n = 0;
  for (size_t at = bytes.find("\nE\t"); at != std::string::npos; at = bytes.find("\nE\t", at + 1)) ++n;
  return n;
}

TEST_P(ExportInHost, ExcelAndPdfRowsWriteFilesOthersRead)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  kelvara::test::TempFolder folder("chronalt-export-host");
  setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
  const std::string bin = folder.Path() + "/bin";
  ::mkdir(bin.c_str(), 0700);
  chronalt::test::WriteBytes(bin + "/zenity", "#!/bin/sh\nprintf '%s\\n' \"$KV_TEST_DIALOG_ANSWER\"\n");
  ::chmod((bin + "/zenity").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + path).c_str(), 1);

  auto plugin = LoadPlugin(GetParam().path);
  std::string error;
  auto window = EditorWindow::Open(plugin->Instance(), error);
  ASSERT_TRUE(window) << error;
  window->Serve();
  Click(*window, 695, 335);  // SETTINGS opens the overlay

  // The work-log tab sits after the settings tab, whose width follows its text: found by ADD ENTRY taking effect.
  bool onLog = false;
  for (int x = 130; x < 320 && !onLog; x += 10) {
    const size_t before = EntriesOf(*plugin);
    Click(*window, x, 99);
    Click(*window, 120, 354);
    onLog = EntriesOf(*plugin) > before;
  }
  ASSERT_TRUE(onLog);

  const struct {
    int row;
    const char* name;
  } rows[] = {{2, "log.xlsx"}, {0, "report.pdf"}};
  for (const auto& r : rows) {
    const std::string out = folder.Path() + "/" + r.name;
    setenv("KV_TEST_DIALOG_ANSWER", out.c_str(), 1);
    Click(*window, 718, 354);                 // EXPORT opens the menu
    Click(*window, 600, 190 + 40 * r.row);    // the row's export area
    struct stat st {};
    EXPECT_TRUE(kvtest::X11TestDisplay::Until([&] { return ::stat(out.c_str(), &st) == 0 && st.st_size > 0; }, [&] { window->Serve(); }))
        << r.name;
  }
  unsetenv("KV_TEST_DIALOG_ANSWER");
  setenv("PATH", path.c_str(), 1);

  const chronalt::test::ToolResult pdf = RunTool("qpdf --check " + Quoted(folder.Path() + "/report.pdf"));
  EXPECT_EQ(pdf.status, 0) << pdf.output;
  const chronalt::test::ToolResult lo =
      chronalt::test::SheetsAsCsv(folder.Path() + "/log.xlsx", folder.Path() + "/csv", folder.Path() + "/profile");
  ASSERT_EQ(lo.status, 0) << lo.output;
  const std::string csv = chronalt::test::ReadBytes(folder.Path() + "/csv/log-Work log.csv");
  EXPECT_NE(csv.find("Total,"), std::string::npos) << csv;
}

INSTANTIATE_TEST_SUITE_P(Both, ExportInHost, ::testing::Values(kVst3, kClap),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
