/*
 * Copies both plain-text reports to the desktop clipboard and pastes them back through xclip, a
 * separate process, expecting the very same bytes.
 */
#include <gtest/gtest.h>

#include "ReportTools.h"
#include "TextReports.h"
#include "X11TestDisplay.h"
#include "platform/Clipboard.h"

namespace chronalt {
namespace {

using test::ReportTest;
using Clipboard = ReportTest;

// What another program pasting from the clipboard gets.
std::string Paste() { return test::RunTool("xclip -selection clipboard -o").output; }

TEST_F(Clipboard, ReportsReachTheDesktopsClipboard)
{
  KV_NEED_X_SERVER(x);
  if (!test::HaveTool("xclip")) GTEST_SKIP() << "xclip is not installed";
  ExportRequest r;
  r.projectName = "Night Drive";
  r.currencyCode = "EUR";
  r.currencySymbol = "\u20AC";
  r.hourlyRate = 50;
  ReportRow row;
  row.date = "01.03.2024";
  row.person = "J\u00FCrgen";
  row.comment = "tab\there";
  r.rows = {row};
  // An X11 selection is handed over by its owner on request, so the copied text must still be
  // served while xclip runs. The second copy must also replace the first.
  for (const std::string& text : {BuildTextReport(r), BuildTabTable(r)}) {
    ASSERT_TRUE(kv::platform::CopyTextToClipboard(text));
    EXPECT_EQ(Paste(), text);
  }
}

}  // namespace
}  // namespace chronalt
