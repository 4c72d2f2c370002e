// Natural file order and the two folder listings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FolderListing.h"

namespace {

namespace fs = std::filesystem;

TEST(NaturalOrder, NumbersByValueCaseIgnoredTiesByteWise)
{
  // Each left name must sort strictly before the right one. "take 9" precedes "take 010" because 9
  // < 10 despite the leading zero, while "file01" and "file1" both hold the value 1, so the bytes
  // decide and '0' comes before '1'.
  const std::pair<const char*, const char*> before[] = {
      {"Mix 2", "Mix 10"}, {"take 9", "take 010"}, {"file01", "file1"}, {"ABC", "abc"},
      {"a1", "ab"},        {"", "a"},              {"\xC3\x84pfel", "Zebra"}, {"Song 2.aiff", "song.WAV"},
      {"x", "x1"},         {"v1.2", "v1.10"},      {"a0", "a00"}};
  for (const auto& [x, y] : before) {
    EXPECT_TRUE(kelvara::NaturalLess(x, y)) << x << " < " << y;
    // Checking the swapped pair catches a comparison that says true both ways, which std::sort
    // can't work with.
    EXPECT_FALSE(kelvara::NaturalLess(y, x)) << y << " !< " << x;
  }
  EXPECT_FALSE(kelvara::NaturalLess("same", "same"));
}

TEST(FolderListing, AudioFilesAndVersionRows)
{
  const fs::path dir = fs::temp_directory_path() / ("duovex-listing-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "take.wav");  // a folder, never listed
  // std::filesystem sees no extension in ".wav", since its only dot leads the name.
  for (const char* name : {"song.WAV", "._song.wav", ".hidden.wav", "notes.txt", "Song 2.aiff", ".wav", "Mix 10.mp3"})
    std::ofstream(dir / name) << "x";

  auto names = [](const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
  };
  // ".hidden.wav" belongs in this listing but not in the version rows below; "._song.wav" is in
  // neither.
  EXPECT_EQ(names(kelvara::ListAudioFiles(dir)),
            (std::vector<std::string>{".hidden.wav", "Mix 10.mp3", "Song 2.aiff", "song.WAV"}));
  std::vector<fs::path> rows;
  ASSERT_TRUE(kelvara::ScanFolderRows(dir, rows));
  EXPECT_EQ(names(rows), (std::vector<std::string>{"Mix 10.mp3", "Song 2.aiff", "song.WAV"}));

  // A failed scan must return false and leave the caller's rows as they were.
  rows = {"kept"};
  EXPECT_FALSE(kelvara::ScanFolderRows(dir / "missing", rows));
  EXPECT_EQ(rows, std::vector<fs::path>{"kept"});
  EXPECT_TRUE(kelvara::ListAudioFiles(dir / "missing").empty());
  fs::remove_all(dir);
}

}  // namespace
