/*
 * Checks the row order of pixels read back, the sizes a framebuffer refuses and that one context
 * outlives another, each test first creating the context its GL work needs.
 */
#include "kit/window/OffscreenContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace iplug::window {
namespace {

TEST(OffscreenContextTest, ReadsBackTopRowFirst)
{
  std::string error;
  auto ctx = OffscreenContext::Create(error);
  ASSERT_TRUE(ctx) << error;
  Framebuffer fb;
  ASSERT_TRUE(fb.Resize(4, 2));
  glViewport(0, 0, 4, 2);
  glClearColor(0.f, 0.f, 1.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL's row 1 is the top row of the picture.
  glEnable(GL_SCISSOR_TEST);
  // glClear obeys the scissor box, so the red reaches row 1 alone and row 0 stays blue.
  glScissor(0, 1, 4, 1);
  glClearColor(1.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  std::vector<uint8_t> rgba;
  fb.ReadRGBA(rgba);
  ASSERT_EQ(rgba.size(), 4u * 2u * 4u);
  EXPECT_EQ(rgba[0], 255);   // top-left red
  EXPECT_EQ(rgba[2], 0);
  // A row is 4 pixels of 4 bytes, so the second row starts at byte 16 and its first blue value is
  // byte 18.
  EXPECT_EQ(rgba[16], 0);    // bottom-left blue
  EXPECT_EQ(rgba[18], 255);
}

TEST(OffscreenContextTest, RefusesImpossibleSizes)
{
  std::string error;
  auto ctx = OffscreenContext::Create(error);
  ASSERT_TRUE(ctx) << error;
  Framebuffer fb;
  EXPECT_FALSE(fb.Resize(0, 10));
  EXPECT_FALSE(fb.Resize(1 << 20, 10));
  EXPECT_TRUE(fb.Resize(10, 10));
}

TEST(OffscreenContextTest, TwoContextsShareTheDisplay)
{
  std::string error;
  auto a = OffscreenContext::Create(error);
  auto b = OffscreenContext::Create(error);
  ASSERT_TRUE(a && b) << error;
  b.reset();
  EXPECT_TRUE(a->MakeCurrent());
}

}  // namespace
}  // namespace iplug::window
