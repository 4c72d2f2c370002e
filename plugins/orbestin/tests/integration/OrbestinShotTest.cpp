// kvshot pictures of the editor: the meters and the vectorscope show a test signal played before the picture.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float kScale = 1.5f;  // 900 x 522 editor pixels over the 600 x 348 design

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  // Pixel under a design-space point.
  std::array<int, 3> At(float x, float y) const
  {
    const size_t i = (size_t(y * kScale) * size_t(width) + size_t(x * kScale)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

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
    const std::string png = (dir / name).string();
    args.insert(args.begin(), {KV_KVSHOT_ORBESTIN, "-o", png});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "kvshot-orbestin failed for " << name;

    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &p.width, &p.height, &channels, 4);
    if (!data) {
      ADD_FAILURE() << "no picture " << png;
      return p;
    }
    p.rgba.assign(data, data + size_t(p.width) * size_t(p.height) * 4);
    stbi_image_free(data);
    return p;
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
  EXPECT_FALSE(IsCyan(silent.At(160, 292.5f)));

  const Picture playing = Shoot("sine.png", {"--signal", "sine:440:-6", "--seconds", "1"});
  ASSERT_EQ(playing.width, 900);
  EXPECT_TRUE(IsCyan(playing.At(160, 292.5f)));
  EXPECT_TRUE(IsScopeCyan(playing.At(87, 180)));
  EXPECT_FALSE(IsScopeCyan(silent.At(87, 180)));
}

}  // namespace
