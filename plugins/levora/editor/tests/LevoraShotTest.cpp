// kvshot pictures: the track page of one instance, the Master's page while six further instances of the same
// process are tracks (each gets a mixer strip: six strip columns are drawn, the seventh stays empty), and the PHASE tab.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Layout.h"
#include "tests/support/KvShotPicture.h"

namespace {

namespace fs = std::filesystem;
using kelvara::test::Picture;

// Pixels of a rectangle that differ clearly between two pictures of one size.
int Differing(const Picture& a, const Picture& b, const levora::ui::Rect& r)
{
  int n = 0;
  for (int y = int(r.y); y < int(r.y + r.h); ++y)
    for (int x = int(r.x); x < int(r.x + r.w); ++x) {
      const unsigned char* p = a.At(x, y);
      const unsigned char* q = b.At(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60 ? 1 : 0;
    }
  return n;
}

// Distinct colours in a rectangle: a drawn page has many, an empty one few.
size_t Colours(const Picture& p, const levora::ui::Rect& r)
{
  std::vector<bool> seen(1 << 15);
  size_t n = 0;
  for (int y = int(r.y); y < int(r.y + r.h); ++y)
    for (int x = int(r.x); x < int(r.x + r.w); ++x) {
      const unsigned char* c = p.At(x, y);
      const size_t key = size_t(c[0] >> 3) << 10 | size_t(c[1] >> 3) << 5 | size_t(c[2] >> 3);
      if (!seen[key]) ++n;
      seen[key] = true;
    }
  return n;
}

class LevoraShot : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("levora-shot-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Picture Shoot(const std::string& name, std::vector<std::string> args)
  {
    return kelvara::test::Shoot(KV_KVSHOT_LEVORA, (dir / name).string(), std::move(args));
  }

  fs::path dir;
};

// The leftmost light pixel of a picture row between x0 and x1; x1 when there is none.
int LeftmostLight(const Picture& p, int y, int x0, int x1)
{
  for (int x = x0; x < x1; ++x)
    if (p.At(x, y)[0] > 75) return x;
  return x1;
}

TEST_F(LevoraShot, TrackPage)
{
  const Picture p = Shoot("track.png", {"--track", "Lead Vox", "--signal", "sine:200:-18", "--seconds", "2"});
  ASSERT_EQ(p.width, 380);
  ASSERT_EQ(p.height, 724);
  EXPECT_GT(Colours(p, {0, 0, 380, 724}), 40u);
  // The track arrows (20, 52) and (46, 52), 22 x 24: the previous one's tip points left, the next one's right.
  EXPECT_LT(LeftmostLight(p, 64, 24, 38), LeftmostLight(p, 60, 24, 38));
  EXPECT_GT(LeftmostLight(p, 64, 50, 64), LeftmostLight(p, 60, 50, 64));
}

TEST_F(LevoraShot, MasterPageWithSixTracks)
{
  std::vector<std::string> args = {"--track", "Mix Bus", "--param", "Master Mode=1"};
  const Picture alone = Shoot("master-alone.png", args);
  for (const char* name : {"Kick In", "Snare Top", "Bass DI", "Gtr L", "Gtr R", "Lead Vox"})
    args.insert(args.end(), {"--instance", name});
  const Picture six = Shoot("master-six.png", args);
  ASSERT_GE(six.width, 760);
  ASSERT_GE(six.height, 740);
  ASSERT_EQ(alone.width, six.width);
  ASSERT_EQ(alone.height, six.height);

  const levora::ui::MasterLayout L = levora::ui::ComputeMainLayout(float(six.width), float(six.height));
  // The left part of a strip's 76-unit column.
  const auto stripColumn = [&](int i) {
    return levora::ui::Rect{L.mixer.x + 76.0f * float(i) + 4.0f, L.mixer.y + 4.0f, 30.0f, L.mixer.h - 8.0f};
  };
  EXPECT_GT(Differing(alone, six, stripColumn(0)), 300);
  EXPECT_GT(Differing(alone, six, stripColumn(5)), 300);
  EXPECT_LT(Differing(alone, six, stripColumn(6)), 30);
}

// Light (text) pixels in a rectangle.
int LightPixels(const Picture& p, const levora::ui::Rect& r)
{
  int n = 0;
  for (int y = int(r.y); y < int(r.y + r.h); ++y)
    for (int x = int(r.x); x < int(r.x + r.w); ++x) n += p.At(x, y)[0] > 100 ? 1 : 0;
  return n;
}

// The PHASE tab (20, 260, 340, 104): a kick with its second microphone shows the source line and the LEARN button;
// a track alone shows the three-line hint and nothing else.
TEST_F(LevoraShot, PhaseTabOfAPairAndOfATrackAlone)
{
  const std::string openPhase = "idle 12; click 90 249; idle";
  const Picture pair = Shoot("pair.png", {"--track", "Kick In", "--instance", "Kick Out", "--script", openPhase});
  const Picture alone = Shoot("alone.png", {"--track", "Lead Vox", "--script", openPhase});
  const levora::ui::Rect header{28, 267, 260, 15}, learn{36, 297, 104, 13}, lastHint{240, 329, 110, 10};
  EXPECT_GT(LightPixels(pair, header), 100);
  EXPECT_EQ(LightPixels(alone, header), 0);
  EXPECT_GT(LightPixels(pair, learn), 30);
  EXPECT_GT(LightPixels(alone, lastHint), 20);
  EXPECT_EQ(LightPixels(pair, lastHint), 0);
}

// A Hebrew track name reads from the right: its number, typed last, is drawn first at the left end of the title,
// exactly where a name of the number alone draws it; the Hebrew letters follow to its right.
TEST_F(LevoraShot, AHebrewTrackNameReadsFromTheRight)
{
  const Picture number = Shoot("number.png", {"--track", "2"});
  const Picture hebrew = Shoot("hebrew.png", {"--track", "\u05E9\u05D9\u05E8\u05D4 \u05E8\u05D0\u05E9\u05D9\u05EA 2"});
  ASSERT_TRUE(number.Loaded() && hebrew.Loaded());
  const levora::ui::Rect title{0, 12, 260, 34};
  int left = 260, right = -1;
  for (int y = int(title.y); y < int(title.y + title.h); ++y)
    for (int x = 0; x < 260; ++x)
      if (number.At(x, y)[0] > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LT(left, right) << "no number drawn in the title";
  EXPECT_EQ(Differing(number, hebrew, {float(left - 1), title.y, float(right - left + 3), title.h}), 0);
  EXPECT_GT(Differing(number, hebrew, {float(right + 2), title.y, 260.f - float(right + 2), title.h}), 50);
}

}  // namespace
