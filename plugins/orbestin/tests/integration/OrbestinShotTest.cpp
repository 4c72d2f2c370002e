// kvshot pictures of the editor: the meters and the vectorscope show a test signal played before the picture.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/KvShotPicture.h"

namespace {

namespace fs = std::filesystem;
using kelvara::test::Picture;

constexpr float kScale = 1.5f;  // 900 x 522 editor pixels over the 600 x 348 design

// Pixel under a design-space point.
std::array<int, 3> DesignPixel(const Picture& picture, float x, float y)
{
  const unsigned char* p = picture.At(int(x * kScale), int(y * kScale));
  return {p[0], p[1], p[2]};
}

bool IsCyan(const std::array<int, 3>& p) { return p[1] > 180 && p[2] > 180 && p[0] < 120; }
// The vectorscope's half-transparent cyan over the dark panel.
bool IsScopeCyan(const std::array<int, 3>& p) { return p[1] > p[0] + 40 && p[2] > p[0] + 40; }

class OrbestinShot : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("orbestin-shot-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs kvshot-orbestin with the extra arguments and loads the picture it wrote.
  Picture Shoot(const char* name, std::vector<std::string> args)
  {
    return kelvara::test::Shoot(KV_KVSHOT_ORBESTIN, (dir / name).string(), std::move(args));
  }

  fs::path dir;
};

TEST_F(OrbestinShot, MetersAndScopeShowTheTestSignal)
{
  // Correlation bar: the dot of +1 sits at its right end, design (160, 206 + 76 + 10.5). Vectorscope: a signal
  // alike on both channels draws the vertical line through the centre (87, 119 + 76).
  const Picture silent = Shoot("silent.png", {});
  ASSERT_EQ(silent.width, 900);
  ASSERT_EQ(silent.height, 522);
  EXPECT_FALSE(IsCyan(DesignPixel(silent, 160, 292.5f)));

  const Picture playing = Shoot("sine.png", {"--signal", "sine:440:-6", "--seconds", "1"});
  ASSERT_EQ(playing.width, 900);
  EXPECT_TRUE(IsCyan(DesignPixel(playing, 160, 292.5f)));
  EXPECT_TRUE(IsScopeCyan(DesignPixel(playing, 87, 180)));
  EXPECT_FALSE(IsScopeCyan(DesignPixel(silent, 87, 180)));
}

}  // namespace
