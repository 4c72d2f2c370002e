/*
 * Covers creating a file under a name that may already be taken, and writing PNG pictures either
 * beside what is there or over it. CreateNewFile and WriteNewPngFile take the path by reference
 * and change it to the name really used, so the tests check the path as well as the contents. The
 * PNG writers return an empty string on success and otherwise the reason.
 */
#include "platform/NewFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/PngFile.h"
#include "platform/RegularFile.h"
#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path)
{
  std::string bytes;
  ReadRegularFile(path.string(), bytes, 1 << 20);
  return bytes;
}

// lstat does not follow links, so a link to a regular file does not count as one.
bool IsPlainFile(const fs::path& path)
{
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class NewFileTest : public ::testing::Test {
protected:
  // A folder of each case's own: the cases run as parallel processes.
  const kelvara::test::TempFolder folder{"new-file"};
  const fs::path dir = folder.Path();
  // 4 channels, 3 pixels wide and 2 high make 24 bytes, matching the 3, 2, 4 passed to the
  // writers.
  const std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 3 * 2, 200);
};

// Whatever another user put at the name first, the picture is a new file beside it and what was there, or what a
// link there points at, stays as it was.
TEST_F(NewFileTest, ANameThatIsTakenGivesANewNameAndLeavesWhatIsThereAlone)
{
  // Nothing is ever made at the second path by the test itself; it would appear if a write went
  // through the dangling link.
  const fs::path victim = dir / "victim.txt", missing = dir / "would-be-created";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
    {"nothing there", [](const fs::path&) {}},
    {"a link to a file of ours", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
    {"a dangling link", [&](const fs::path& at) { fs::create_symlink(missing, at); }},
    {"a file", [](const fs::path& at) { std::ofstream(at) << "someone else's"; }},
    {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases plan the same name, so each starts from an emptied folder. The victim is written
    // again before planting, or the link to it would dangle.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(victim) << "thesis";
    const fs::path planned = dir / "KV Glimra_screenshot_20261124_093015.png";
    c.plant(planned);
    std::string path = planned.string();
    ASSERT_EQ(WriteNewPngFile(path, 3, 2, 4, pixels), "");
    const bool free = std::string(c.name) == "nothing there";
    EXPECT_EQ(path, free ? planned.string() : (dir / "KV Glimra_screenshot_20261124_093015 (2).png").string());
    EXPECT_TRUE(IsPlainFile(path));
    // These eight bytes are the signature that starts a PNG file.
    EXPECT_EQ(Slurp(path).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(Slurp(victim), "thesis");
    EXPECT_FALSE(fs::exists(missing));
  }
}

TEST_F(NewFileTest, NumberedNamesKeepTheExtensionAndCountOn)
{
  // The number goes before the last extension: "archive.tar.gz" becomes "archive.tar (2).gz". A
  // leading dot starts no extension, and a dot in the folder's name does not count.
  struct Case {
    std::string name, second, third;
  } cases[] = {
    {"shot.png", "shot (2).png", "shot (3).png"},
    {"notes", "notes (2)", "notes (3)"},
    {".hidden", ".hidden (2)", ".hidden (3)"},
    {"a.b/shot", "a.b/shot (2)", "a.b/shot (3)"},
    {"archive.tar.gz", "archive.tar (2).gz", "archive.tar (3).gz"},
  };
  fs::create_directories(dir / "a.b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name is asked for three times while the earlier files stay, so the answers must
    // count up.
    for (const std::string& expected : {c.name, c.second, c.third}) {
      std::string path = (dir / c.name).string();
      const int fd = CreateNewFile(path);
      ASSERT_GE(fd, 0);
      ::close(fd);
      EXPECT_EQ(path, (dir / expected).string());
    }
  }
}

TEST_F(NewFileTest, AFolderThatCannotTakeTheFileGivesTheReason)
{
  std::string path = (dir / "missing" / "shot.png").string();
  EXPECT_EQ(WriteNewPngFile(path, 3, 2, 4, pixels), "No such file or directory");
  // A failure leaves the caller's path as it was, with no number added.
  EXPECT_EQ(path, (dir / "missing" / "shot.png").string());
  // The folder is still missing here, yet the reason concerns the picture: encoding is tried
  // before the file is made.
  EXPECT_EQ(WriteNewPngFile(path, 0, 2, 4, pixels), "the picture cannot be encoded");
}

// A path the user named is theirs to replace.
TEST_F(NewFileTest, APathTheUserNamedIsReplaced)
{
  const fs::path named = dir / "out.png";
  std::ofstream(named) << "an older picture";
  EXPECT_EQ(WritePngFile(named.string(), 3, 2, 4, pixels), "");
  EXPECT_EQ(Slurp(named).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(fs::directory_iterator(dir)->path(), named) << "no second file";
}

}  // namespace
}  // namespace kv::platform
