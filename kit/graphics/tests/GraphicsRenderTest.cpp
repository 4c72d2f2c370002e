// Pixels of shapes, gradients, text, images and the draw scale, as NanoVG renders them offscreen.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "TestEditor.h"
#include "kit/graphics/NanoVGBackend.h"

namespace iplug::igraphics::test {
namespace {

// Draws small scenes into an offscreen framebuffer and compares single pixels, or whole frames,
// with values worked out by hand. Most tests pass Open a logical size, a draw scale and a layout
// function, call Render, then read PixelAt in frame pixels. LambdaControl lets a test issue its
// NanoVG calls inside a normal frame. The later tests keep a RetainedPicture between frames, fill
// it outside the normal drawing and use it as the backdrop, finally checking that frames drawn
// over the last one match frames drawn whole.
TEST_F(EditorTest, FilledRectangleAndBackground)
{
  auto& ed = Open(100, 80, 1.f, [](IGraphics* g) {
    g->SetBackgroundColor(IColor(255, 17, 19, 23));
    g->AttachControl(new ProbeControl(IRECT(10, 10, 30, 40), IColor(255, 62, 232, 242)));
  });
  ASSERT_TRUE(ed.Render());
  ASSERT_EQ(ed.Width(), 100);
  ASSERT_EQ(ed.Height(), 80);
  EXPECT_TRUE(Near(ed.PixelAt(15, 20), 62, 232, 242));
  // The right and bottom edges lie outside: x 29 and y 39 are the last filled pixels, and x 30 is
  // background again.
  EXPECT_TRUE(Near(ed.PixelAt(29, 39), 62, 232, 242));
  EXPECT_TRUE(Near(ed.PixelAt(30, 20), 17, 19, 23));
  EXPECT_TRUE(Near(ed.PixelAt(5, 5), 17, 19, 23));
}

TEST_F(EditorTest, LinearGradientFollowsNanoVGInterpolation)
{
  auto& ed = Open(100, 20, 1.f, [](IGraphics* g) {
    g->AttachControl(new LambdaControl(g->GetBounds(), [](IGraphics& gr) {
      NVGcontext* vg = gr.GetDrawContext();
      nvgBeginPath(vg);
      nvgRect(vg, 0, 0, 100, 20);
      nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 100, 0, nvgRGBA(0, 0, 0, 255), nvgRGBA(255, 255, 255, 255)));
      nvgFill(vg);
    }));
  });
  ASSERT_TRUE(ed.Render());
  // Pixel centres sit at x + 0.5: the colour is 255 * (x + 0.5) / 100.
  for (int x : {0, 25, 50, 99}) {
    // Adding 0.5 before the cast rounds to the nearest integer. For x 25 this is 255 * 25.5 / 100
    // = 65.03, so 65.
    const int expected = int(255.0 * (x + 0.5) / 100.0 + 0.5);
    EXPECT_TRUE(Near(ed.PixelAt(x, 10), expected, expected, expected)) << "x " << x;
  }
}

TEST_F(EditorTest, DrawScaleMultipliesTheFrame)
{
  auto& ed = Open(50, 40, 2.f, [](IGraphics* g) {
    g->SetBackgroundColor(COLOR_BLACK);
    g->AttachControl(new ProbeControl(IRECT(10, 10, 20, 20), COLOR_WHITE));
  });
  ASSERT_TRUE(ed.Render());
  EXPECT_EQ(ed.Width(), 100);
  EXPECT_EQ(ed.Height(), 80);
  // At scale 2 the square from 10 to 20 covers the pixels from 20 to 39. These points lie just
  // inside its corners, and x 41 just past its edge.
  EXPECT_TRUE(Near(ed.PixelAt(21, 21), 255, 255, 255));
  EXPECT_TRUE(Near(ed.PixelAt(39, 39), 255, 255, 255));
  EXPECT_TRUE(Near(ed.PixelAt(41, 30), 0, 0, 0));
}

TEST_F(EditorTest, ControlsAreClippedToTheirRectangle)
{
  auto& ed = Open(60, 60, 1.f, [](IGraphics* g) {
    g->AttachControl(new LambdaControl(IRECT(10, 10, 20, 20), [](IGraphics& gr) {
      NVGcontext* vg = gr.GetDrawContext();
      nvgBeginPath(vg);
      // Larger than the control's own rectangle on purpose: only the 10 x 10 square may turn red,
      // although the path fills the whole window.
      nvgRect(vg, 0, 0, 60, 60);
      nvgFillColor(vg, nvgRGBA(255, 0, 0, 255));
      nvgFill(vg);
    }));
  });
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(15, 15), 255, 0, 0));
  EXPECT_TRUE(Near(ed.PixelAt(25, 15), 0, 0, 0));
}

TEST_F(EditorTest, TextIsMeasuredAndDrawnWithTheLoadedFont)
{
  bool loaded = false;
  float widthABC = 0.f, widthA = 0.f;
  auto& ed = Open(200, 60, 1.f, [&](IGraphics* g) {
    loaded = g->LoadFont("Saira", "Saira-Medium.ttf");
    const IText style(20.f, COLOR_WHITE, "Saira", EAlign::Near);
    widthABC = g->MeasureText(style, "ABC");
    widthA = g->MeasureText(style, "A");
    // The style is captured by value. It is a local of the layout function, which has long
    // returned when this runs.
    g->AttachControl(new LambdaControl(IRECT(0, 0, 200, 60), [style](IGraphics& gr) {
      gr.DrawText(style, "HHHH", IRECT(10, 10, 190, 50));
    }));
  });
  EXPECT_TRUE(loaded);
  EXPECT_GT(widthA, 5.f);
  // Loose bounds, since the three letters differ in width. They still catch a measurement that
  // ignores the length of the text.
  EXPECT_GT(widthABC, 2.5f * widthA);
  EXPECT_LT(widthABC, 4.f * widthA);
  ASSERT_TRUE(ed.Render());

  // Some pixels of the middle row are lit inside the text's extent, none right of it.
  const float textW = G().MeasureText(IText(20.f, COLOR_WHITE, "Saira"), "HHHH");
  int lit = 0;
  for (int x = 10; x < 10 + int(textW); ++x) lit += ed.PixelAt(x, 30)[0] > 128;
  EXPECT_GT(lit, 4);
  // Starts 12 and not 10 units in, which leaves room for the soft edge of the last letter.
  for (int x = 12 + int(textW); x < 200; ++x) {
    ASSERT_LT(ed.PixelAt(x, 30)[0], 10) << x;
  }
}

TEST_F(EditorTest, MissingFontFallsBackAndTheEditorStillOpens)
{
  // Starts as true, so the false expected below can only come from LoadFont.
  bool loaded = true;
  auto& ed = Open(200, 60, 1.f, [&](IGraphics* g) {
    loaded = g->LoadFont("Gone", "No-Such-Face.ttf");
    g->AttachControl(new LambdaControl(IRECT(0, 0, 200, 60), [](IGraphics& gr) {
      gr.DrawText(IText(24.f, COLOR_WHITE, "Gone", EAlign::Near), "HHHH", IRECT(10, 10, 190, 50));
    }));
  });
  EXPECT_FALSE(loaded);
  ASSERT_TRUE(ed.Render());
  int lit = 0;
  for (int x = 10; x < 60; ++x) lit += ed.PixelAt(x, 30)[0] > 128;
  // Enough lit pixels show that letters were drawn, although the face named in the style was never
  // loaded.
  EXPECT_GT(lit, 4);
  // A path outside the fonts folder is not a file name.
  EXPECT_FALSE(G().LoadFont("Escape", "../fonts/Saira-Medium.ttf"));
}

// Menus and tooltips draw in the face compiled into the deliverable, not in whatever face the system has, also
// without the fonts folder override.
TEST_F(EditorTest, TheLayersOwnFaceIsCompiledIn)
{
  // Changes the environment of the whole process, not just of this test.
  unsetenv("KV_FONTS_DIR");
  float ui = 0.f, compiledIn = 0.f;
  Open(200, 60, 1.f, [&](IGraphics* g) {
    // A failing ASSERT leaves only this lambda. ui then stays 0 and the check against 50 fails the
    // test.
    ASSERT_TRUE(g->LoadFont("check", IGraphics::kUIFontFile));
    const char* text = "Preferences 0123 WWW iii";
    // This style names no font, so it measures in the default face. The next line measures the
    // same text in the file loaded by name; wide and narrow letters make a different face likely
    // to show up as a different width.
    ui = g->MeasureText(IText(12.f), text);
    compiledIn = g->MeasureText(IText(12.f, COLOR_BLACK, "check"), text);
  });
  EXPECT_GT(ui, 50.f);
  EXPECT_FLOAT_EQ(ui, compiledIn);
}

std::vector<unsigned char> EncodePNG(int w, int h, const std::vector<unsigned char>& rgba)
{
  int len = 0;
  // The third argument is the row stride in bytes, 4 for each pixel. The library allocates the
  // buffer, so it is copied into the vector and then released with the library's own macro.
  unsigned char* png = stbi_write_png_to_mem(rgba.data(), w * 4, w, h, 4, &len);
  std::vector<unsigned char> out(png, png + len);
  STBIW_FREE(png);
  return out;
}

TEST_F(EditorTest, ImagesFromPNGAreDrawnAndUpdatedInPlace)
{
  const std::vector<unsigned char> red(4 * 4 * 4, 0);
  std::vector<unsigned char> pixels = red;
  // The array starts as zeros. Setting bytes 0 and 3 of each pixel makes it opaque red.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 255, pixels[i + 3] = 255;
  const std::vector<unsigned char> png = EncodePNG(4, 4, pixels);

  int image = 0, badImage = -1;
  auto& ed = Open(40, 40, 1.f, [&](IGraphics* g) {
    image = g->LoadImagePNG(png.data(), png.size());
    // Starts like a PNG file but breaks off, so decoding has to fail and give image 0.
    const unsigned char garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    badImage = g->LoadImagePNG(garbage, sizeof(garbage));
    // image is captured by reference and read on every frame, so the variable has to live as long
    // as frames are drawn.
    g->AttachControl(new LambdaControl(g->GetBounds(), [&image](IGraphics& gr) {
      NVGcontext* vg = gr.GetDrawContext();
      nvgBeginPath(vg);
      nvgRect(vg, 0, 0, 40, 40);
      nvgFillPaint(vg, nvgImagePattern(vg, 0, 0, 40, 40, 0.f, image, 1.f));
      nvgFill(vg);
    }));
  });
  EXPECT_GT(image, 0);
  EXPECT_EQ(badImage, 0);
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(20, 20), 255, 0, 0));

  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0, pixels[i + 2] = 255;
  // Takes raw RGBA of the same 4 x 4 size, not PNG data. The handle stays the same, so the control
  // needs no change to show the new pixels.
  G().UpdateImage(image, pixels.data());
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(20, 20), 0, 0, 255));
}

TEST_F(EditorTest, FramesOfTheSameStateAreIdentical)
{
  auto layout = [](IGraphics* g) {
    g->LoadFont("Saira", "Saira-Medium.ttf");
    g->AttachControl(new LambdaControl(g->GetBounds(), [](IGraphics& gr) {
      NVGcontext* vg = gr.GetDrawContext();
      nvgBeginPath(vg);
      // The odd radius together with the 1.5 scale puts edges between pixels, so the comparison
      // covers smoothed edges as well.
      nvgCircle(vg, 40, 30, 17.3f);
      nvgFillPaint(vg, nvgRadialGradient(vg, 40, 30, 3, 20, nvgRGBA(255, 183, 74, 255), nvgRGBA(0, 0, 0, 0)));
      nvgFill(vg);
      gr.DrawText(IText(13.f, COLOR_WHITE, "Saira"), "KELVARA", IRECT(0, 40, 80, 60));
    }));
  };
  auto& first = Open(80, 60, 1.5f, layout);
  ASSERT_TRUE(first.Render());
  // A copy, so later renders and the second Open cannot change what is compared.
  const std::vector<uint8_t> a = first.Pixels();
  ASSERT_TRUE(first.Render());
  EXPECT_EQ(a, first.Pixels());
  auto& second = Open(80, 60, 1.5f, layout);
  ASSERT_TRUE(second.Render());
  EXPECT_EQ(a, second.Pixels());
}

// Draws the picture at the window's size: red above the middle, blue below.
bool DrawHalves(IGraphics& g, RetainedPicture& picture)
{
  const int w = g.WindowWidth(), h = g.WindowHeight();
  // On failure nothing has been begun, so there is nothing to end and the caller just gets false.
  if (!picture.BeginDrawing(w, h, COLOR_BLACK)) return false;
  NVGcontext* vg = g.GetDrawContext();
  // Sizes are in window pixels, hence the pixel ratio of 1. NanoVG allows one frame at a time, so
  // this must run while no other frame is open.
  nvgBeginFrame(vg, float(w), float(h), 1.f);
  nvgBeginPath(vg);
  nvgRect(vg, 0, 0, float(w), float(h) / 2);
  nvgFillColor(vg, nvgRGBA(255, 0, 0, 255));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRect(vg, 0, float(h) / 2, float(w), float(h) / 2);
  nvgFillColor(vg, nvgRGBA(0, 0, 255, 255));
  nvgFill(vg);
  // NanoVG queues its drawing until the frame ends. This has to come before EndDrawing, while the
  // picture is still the target.
  nvgEndFrame(vg);
  picture.EndDrawing();
  return true;
}

// Keeps a picture of the whole window, made once: red above the middle, blue below, a green 4 x 4 patch written from
// memory at (2, 3). Copied in before each frame when `cover` is set; a white square drawn over it either way.
class BackdropControl : public IControl {
public:
  BackdropControl(const IRECT& r, bool cover) : IControl(r), mCover(cover) {}
  bool DrawBackdrop(IGraphics& g) override
  {
    const int w = g.WindowWidth(), h = g.WindowHeight();
    // The picture is made on the first frame and then kept. Both the drawing and the read back are
    // skipped while it stays valid.
    if (!mPicture.Valid()) {
      if (!DrawHalves(g, mPicture)) return false;
      const std::vector<unsigned char> green = [] {
        std::vector<unsigned char> p(4 * 4 * 4, 0);
        for (size_t i = 0; i < p.size(); i += 4) p[i + 1] = p[i + 3] = 255;
        return p;
      }();
      // Written after the halves are drawn, which would otherwise paint over the patch.
      EXPECT_TRUE(mPicture.Write(2, 3, 4, 4, green.data()));
      EXPECT_TRUE(mPicture.Read(0, 0, w, h, read));
    }
    // Without cover the picture is still made and read, but not used. The false result leaves the
    // window's background colour in place.
    return mCover && g.UseBackdrop(mPicture);
  }
  void Draw(IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    nvgBeginPath(vg);
    nvgRect(vg, 20, 10, 10, 10);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    nvgFill(vg);
  }
  std::vector<unsigned char> read;

private:
  bool mCover;
  RetainedPicture mPicture;
};

TEST_F(EditorTest, ABackdropCoveringTheWindowStandsForItsBackground)
{
  for (const bool cover : {true, false}) {
    BackdropControl* control = nullptr;
    auto& ed = Open(40, 30, 1.f, [&](IGraphics* g) {
      g->SetBackgroundColor(IColor(255, 17, 19, 23));
      control = new BackdropControl(g->GetBounds(), cover);
      g->AttachControl(control);
    });
    // The first frame makes the picture and the second reuses it. Both must look the same.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(ed.Render());
      EXPECT_TRUE(Near(ed.PixelAt(25, 15), 255, 255, 255)) << cover;
      if (cover) {
        EXPECT_TRUE(Near(ed.PixelAt(10, 5), 255, 0, 0));
        EXPECT_TRUE(Near(ed.PixelAt(10, 25), 0, 0, 255));
        EXPECT_TRUE(Near(ed.PixelAt(3, 4), 0, 255, 0));
        EXPECT_TRUE(Near(ed.PixelAt(5, 6), 0, 255, 0));
        // The patch covers x 2 to 5 and y 3 to 6, so (5, 6) is its last pixel and (6, 7) shows the
        // red half again.
        EXPECT_TRUE(Near(ed.PixelAt(6, 7), 255, 0, 0));
      } else {
        EXPECT_TRUE(Near(ed.PixelAt(10, 5), 17, 19, 23));
        EXPECT_TRUE(Near(ed.PixelAt(3, 4), 17, 19, 23));
      }
    }
    // Read back top down as written: the first row red, the patch where it went.
    ASSERT_EQ(control->read.size(), size_t(40 * 30 * 4));
    EXPECT_EQ(control->read[0], 255);
    EXPECT_EQ(control->read[2], 0);
    // Byte offset of row 4, column 3 in rows of 40 pixels: (160 + 3) * 4 = 652. This is the point
    // (3, 4) checked on screen above.
    const size_t patch = (size_t(4) * 40 + 3) * 4;
    EXPECT_EQ(control->read[patch], 0);
    EXPECT_EQ(control->read[patch + 1], 255);
  }
}

// A backdrop kept once (the halves) with a 6 x 6 patch written from memory whose place and colour follow `frame`,
// and over it a half-transparent square and a ring (a fill through the stencil) that move with `frame` too.
class ChangingBackdropControl : public IControl {
public:
  explicit ChangingBackdropControl(const IRECT& r) : IControl(r) {}
  bool DrawBackdrop(IGraphics& g) override
  {
    const int w = g.WindowWidth(), h = g.WindowHeight();
    // The halves are drawn only once, so patches from earlier frames stay in the picture and pile
    // up.
    if (!mPicture.Valid() && !DrawHalves(g, mPicture)) return false;
    std::vector<unsigned char> patch(6 * 6 * 4, 255);
    for (size_t i = 0; i < patch.size(); i += 4) {
      // The casts wrap modulo 256: frame 10 gives 400, stored as 144, and 255 - 300 = -45, stored
      // as 211. Blue and alpha keep their 255.
      patch[i] = uint8_t(frame * 40);
      patch[i + 1] = uint8_t(255 - frame * 30);
    }
    // The remainder keeps the patch inside the picture. Frame 10 in a 100 x 80 window gives 130 %
    // 94 = 36 and 70 % 74 = 70, and 70 + 6 still fits.
    EXPECT_TRUE(mPicture.Write(frame * 13 % (w - 6), frame * 7 % (h - 6), 6, 6, patch.data()));
    return g.UseBackdrop(mPicture);
  }
  void Draw(IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    nvgBeginPath(vg);
    nvgRect(vg, float(frame * 17 % 90), float(frame * 11 % 70), 10, 10);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 128));
    nvgFill(vg);
    nvgBeginPath(vg);
    const float x = float(frame * 29 % 70), y = float(frame * 5 % 50);
    nvgRect(vg, x, y, 24, 24);
    nvgRect(vg, x + 6, y + 6, 12, 12);
    // Applies to the path's latest rectangle only, the inner 12 x 12 one, and leaves a ring 6
    // units wide.
    nvgPathWinding(vg, NVG_HOLE);
    nvgFillColor(vg, nvgRGBA(250, 200, 20, 160));
    nvgFill(vg);
  }
  int frame = 0;

private:
  RetainedPicture mPicture;
};

TEST_F(EditorTest, AFrameDrawnOverTheLastEqualsOneDrawnWhole)
{
  // Gives both editors the same layout while each stores its control in a variable of its own. The
  // pointer is taken by reference because it is set only when the layout runs.
  const auto layout = [](ChangingBackdropControl*& control) {
    return [&control](IGraphics* g) {
      control = new ChangingBackdropControl(g->GetBounds());
      g->AttachControl(control);
    };
  };
  ChangingBackdropControl* over = nullptr;
  ChangingBackdropControl* whole = nullptr;
  auto& ed = Open(100, 80, 1.f, layout(over));
  // Built by hand, without a plug-in, so that a second editor exists beside the fixture's. The
  // layout function has to be set before Open, which runs it.
  auto graphics = std::make_unique<IGraphics>(nullptr, 100, 80, 30, 1.f);
  graphics->SetLayoutFunc(layout(whole));
  std::string error;
  auto reference = window::OffscreenEditor::Open(std::move(graphics), error);
  ASSERT_TRUE(reference) << error;
  // Repeated frames write a patch the picture has already and draw in the same places.
  for (const int frame : {0, 1, 1, 2, 5, 6, 6, 9, 10, 3}) {
    // Both controls need the same number before either renders, since the patch, its colour and
    // the shapes all follow from it.
    over->frame = whole->frame = frame;
    // The offscreen framebuffer keeps its pixels from one render to the next, as such a window does.
    G().SetFramebufferHoldsLastFrame(true);
    // Only this editor is told that its framebuffer holds the last frame. The reference is not,
    // and so gives the whole frame to compare with.
    ASSERT_TRUE(ed.Render());
    ASSERT_TRUE(reference->Render());
    // Exact equality, without the tolerance of Near: half-transparent shapes drawn twice over old
    // pixels, or a trace of the last frame, would show here.
    EXPECT_EQ(ed.Pixels(), reference->Pixels()) << "frame " << frame;
  }
}

}  // namespace
}  // namespace iplug::igraphics::test
