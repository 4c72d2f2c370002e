#pragma once
// What the report tests share: a fixed time zone, files in a test folder and the independent readers run as
// programs (their output and exit status).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Translations.h"
#include "platform/RegularFile.h"
#include "tests/support/TempFolder.h"

namespace chronalt::test {

struct ToolResult {
  int status = -1;
  std::string output;
};

inline ToolResult RunTool(const std::string& command)
{
  ToolResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

inline bool HaveTool(const std::string& name) { return RunTool("command -v " + name).status == 0; }

// Single quotes for the shell, inner ones closed and reopened.
inline std::string Quoted(const std::string& text)
{
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
  std::string bytes;
  kv::platform::ReadRegularFile(path, bytes, size_t(64) << 20);
  return bytes;
}

// Debian's interpreter, where python3-openpyxl lives, whatever python3 comes first on PATH.
inline ToolResult RunPython(const std::string& scriptPath, const std::string& script, const std::string& args)
{
  WriteBytes(scriptPath, script);
  return RunTool("/usr/bin/python3 " + Quoted(scriptPath) + " " + args);
}

// Every XML part of a package through xmllint; the names of parts that fail, empty when all are well-formed.
inline std::string XmllintFailures(const std::string& package, const std::string& outFolder)
{
  if (RunTool("mkdir -p " + Quoted(outFolder) + " && unzip -o -q " + Quoted(package) + " -d " + Quoted(outFolder)).status != 0) return "unzip";
  const ToolResult lint = RunTool("cd " + Quoted(outFolder) + " && find . -type f \\( -name '*.xml' -o -name '*.rels' \\) -print0 | xargs -0 -n1 xmllint --noout");
  return lint.status == 0 ? std::string() : lint.output;
}

// LibreOffice turns every sheet of the workbook into a CSV file "<stem>-<sheet>.csv" (UTF-8, comma, quoted
// text) in outFolder; one run with a profile of its own, so parallel tests never share one.
inline ToolResult SheetsAsCsv(const std::string& workbook, const std::string& outFolder, const std::string& profileFolder)
{
  return RunTool("HOME=" + Quoted(profileFolder) + " timeout 240 soffice -env:UserInstallation=file://" + profileFolder +
                 " --headless --norestore --convert-to " +
                 Quoted("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1") + " --outdir " +
                 Quoted(outFolder) + " " + Quoted(workbook));
}

// English texts and local time in UTC for every test of these writers.
class ReportTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("TZ", "UTC0", 1);
    tzset();
    SaveLanguageSetting(kLanguageEnglish, "");
  }

  kelvara::test::TempFolder folder{"chronalt-reports"};
  std::string PathOf(const std::string& name) const { return folder.Path() + "/" + name; }
};

// 2024-03-01 09:00:00 UTC.
constexpr double kMarch1 = 1709283600.0;

}  // namespace chronalt::test
