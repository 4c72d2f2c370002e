// The examples of kvhost's README run as written, taken from the README itself: every line of its examples block as
// a shell command, with its session file and editor script saved under the names the README gives them, in a home of
// the test's own whose ~/.vst3 and ~/.clap hold this build's Orbestin and Stiltor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvhost/FileBytes.h"
#include "kvhost/TestSignal.h"
#include "kvhost/WavFile.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path)
{
  const std::vector<uint8_t> bytes = kvhost::ReadFileBytes(path.string());
  return {bytes.begin(), bytes.end()};
}

// The lines of the first ``` block after the first line that starts with `after`; empty when there is none.
std::vector<std::string> BlockAfter(const std::string& text, const std::string& after)
{
  std::istringstream in(text);
  std::vector<std::string> block;
  bool found = false, inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!found) {
      found = line.rfind(after, 0) == 0;
    } else if (line.rfind("```", 0) == 0) {
      if (inside) return block;
      inside = true;
    } else if (inside) {
      block.push_back(line);
    }
  }
  return {};
}

void Save(const fs::path& path, const std::vector<std::string>& lines)
{
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << "\n";
}

TEST(KvhostReadme, EveryExampleRunsAsWritten)
{
#if !defined(KV_ORBESTIN_VST3) || !defined(KV_ORBESTIN_CLAP) || !defined(KV_STILTOR_VST3)
  GTEST_SKIP() << "the examples name Orbestin and Stiltor, which are not part of this build";
#else
  const std::string readme = Slurp(KV_KVHOST_README);
  const std::vector<std::string> examples = BlockAfter(readme, "Examples:");
  const std::vector<std::string> session = BlockAfter(readme, "## Session files");
  const std::vector<std::string> script = BlockAfter(readme, "## Editors");
  ASSERT_FALSE(examples.empty());
  ASSERT_FALSE(session.empty());
  ASSERT_FALSE(script.empty());

  const kelvara::test::TempFolder folder("kvhost-readme");
  const fs::path home = fs::path(folder.Path()) / "home", work = fs::path(folder.Path()) / "work";
  for (const char* dir : {".clap", ".vst3", "bin"}) fs::create_directories(home / dir);
  fs::create_directories(work);
  fs::create_symlink(KV_ORBESTIN_CLAP, home / ".clap" / "Orbestin.clap");
  fs::create_directory_symlink(KV_ORBESTIN_VST3, home / ".vst3" / "Orbestin.vst3");
  fs::create_directory_symlink(KV_STILTOR_VST3, home / ".vst3" / "Stiltor.vst3");
  fs::create_symlink(KV_KVHOST, home / "bin" / "kvhost");
  fs::create_symlink(KV_KVSHOT, home / "bin" / "kvshot");
  // What the reader brings: a take to process, at the session's rate.
  kvhost::WriteWavFloat((work / "take.wav").string(),
                        kvhost::MakeSignal(kvhost::ParseSignalSpec("noise:-18"), 2, 96000, 48000.0));
  Save(work / "band.kvsession", session);
  Save(work / "clicks.txt", script);

  setenv("HOME", home.c_str(), 1);
  setenv("PATH", (home.string() + "/bin:" + std::getenv("PATH")).c_str(), 1);
  // The editors' GL libraries keep allocations past their unloading: not ours to free.
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
  const std::string errors = (fs::path(folder.Path()) / "stderr").string();
  for (const std::string& line : examples) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    const int code = kelvara::test::RunProgram({"/bin/bash", "-c", "cd '" + work.string() + "' && " + line}, errors);
    EXPECT_EQ(code, 0) << Slurp(errors);
  }
  for (const char* written : {"out.wav", "orb.kvstate", "lead-out.wav", "sum.wav", "renders/Pad.wav", "after.kvsession",
                              "orb.png", "orb-offscreen.png"})
    EXPECT_TRUE(fs::is_regular_file(work / written)) << written;
#endif
}

}  // namespace
