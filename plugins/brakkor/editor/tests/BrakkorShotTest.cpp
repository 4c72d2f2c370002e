// kvshot pictures of the insert-mode editor: the lane's live envelope shows the signal played before the picture.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/KvShotPicture.h"

namespace {

namespace fs = std::filesystem;
using kelvara::test::Picture;

// Pixels of a rectangle whose cyan stands clear of red.
int CyanIn(const Picture& picture, int x0, int y0, int w, int h)
{
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const unsigned char* p = picture.At(x, y);
      n += p[1] > p[0] + 40 && p[2] > p[0] + 40 ? 1 : 0;
    }
  return n;
}

Picture Shoot(const fs::path& png, std::vector<std::string> args)
{
  return kelvara::test::Shoot(KV_KVSHOT_BRAKKOR, png.string(), std::move(args));
}

TEST(BrakkorShot, InsertEditorShowsTheSignalInTheLane)
{
  const fs::path dir = fs::temp_directory_path() / ("brakkor-shot-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The newest second of the 4-second live view: the right quarter of the plot {78, 114, 1174, 426}, upper half.
  const Picture silent = Shoot(dir / "silent.png", {});
  ASSERT_EQ(silent.width, 1280);
  ASSERT_EQ(silent.height, 760);
  const Picture playing = Shoot(dir / "sine.png", {"--signal", "sine:220:-6", "--seconds", "2"});
  ASSERT_EQ(playing.width, 1280);
  EXPECT_EQ(CyanIn(silent, 1000, 262, 200, 56), 0);
  EXPECT_GT(CyanIn(playing, 1000, 262, 200, 56), 5000);
  fs::remove_all(dir);
}

}  // namespace
