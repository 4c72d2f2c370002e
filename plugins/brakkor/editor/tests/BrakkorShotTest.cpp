// kvshot pictures of the insert-mode editor: the lane's live envelope shows the signal played before the picture.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Pixels of a rectangle whose cyan stands clear of red.
  int CyanIn(int x0, int y0, int w, int h) const
  {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        n += p[1] > p[0] + 40 && p[2] > p[0] + 40 ? 1 : 0;
      }
    return n;
  }
};

Picture Shoot(const fs::path& png, std::vector<std::string> args)
{
  args.insert(args.begin(), {KV_KVSHOT_BRAKKOR, "-o", png.string()});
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
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "kvshot failed for " << png;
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
  EXPECT_EQ(silent.CyanIn(1000, 262, 200, 56), 0);
  EXPECT_GT(playing.CyanIn(1000, 262, 200, 56), 5000);
  fs::remove_all(dir);
}

}  // namespace
