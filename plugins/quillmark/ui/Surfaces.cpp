/*
 * Paints the surfaces the widgets lie on: sunken wells, raised cards, the logo mark and the sticky
 * note with its paper grain. Each painter works from the bottom layer up, mostly with translucent
 * fills, so the order of the calls makes the look. Randomness comes from generators with fixed
 * seeds, which keeps a surface the same from one repaint to the next.
 */
#include "Surfaces.h"

#include <cmath>

#include "LookAndFeel.h"

namespace kelvara {

// nextFloat gives 0 up to but not including 1, so the result lies from -amplitude to just under
// amplitude: 0.75 with amplitude 0.8 gives 0.4.
float randomJitter(juce::Random& random, float amplitude) { return (random.nextFloat() - 0.5f) * 2.0f * amplitude; }

juce::Image makePaperGrainImage()
{
  juce::Image image(juce::Image::ARGB, 192, 192, true);
  juce::Random random(4711);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 192; ++x) {
      // One number sets both colour and strength, by its distance from the middle: 0.9 gives white
      // at alpha 16, 0.2 brown at alpha 12. The alpha stays within 20 of 255.
      const float r = random.nextFloat();
      const juce::Colour base = r > 0.5f ? juce::Colour(0xFFFFFFFFu) : juce::Colour(0xFF785A0Au);
      image.setPixelAt(x, y, base.withAlpha(static_cast<juce::uint8>(std::lround(std::abs(r - 0.5f) * 0.16f * 255.0f))));
    }
  return image;
}

const juce::Image& getPaperGrainImage()
{
  static const juce::Image grain = makePaperGrainImage();
  return grain;
}

void paintWell(juce::Graphics& g, juce::Rectangle<float> a)
{
  using namespace colours;
  // Drawn first and 1 pixel larger on each side, so only a thin ring of it stays visible round the
  // well.
  g.setColour(rim.withAlpha(static_cast<juce::uint8>(0x78)));
  g.fillRoundedRectangle(a.getX() - 1, a.getY() - 1, std::max(a.getWidth() + 2, 0.0f),
                         std::max(a.getHeight() + 2, 0.0f), 11.0f);
  g.setGradientFill(juce::ColourGradient(well, 0, a.getY(), wellBottom, 0, a.getBottom(), false));
  g.fillRoundedRectangle(a, 10.0f);
  g.setColour(edge);
  g.drawRoundedRectangle(a, 10.0f, 1.5f);
  // The shade is fully clear 8 pixels down, so the 10 pixel strip it fills shows no lower edge.
  g.setGradientFill(juce::ColourGradient(juce::Colour(0x59000000u), 0, a.getY(), juce::Colour(0x00000000u), 0,
                                         a.getY() + 8, false));
  g.fillRoundedRectangle(a.getX(), a.getY(), a.getWidth(), 10.0f, 10.0f);
}

void paintCard(juce::Graphics& g, juce::Rectangle<float> a)
{
  using namespace colours;
  juce::DropShadow(juce::Colour(0x99000000u), 22, {0, 6}).drawForRectangle(g, a.toNearestInt());
  g.setGradientFill(juce::ColourGradient(panelTop, 0, a.getY(), panel, 0, a.getBottom(), false));
  g.fillRoundedRectangle(a, 10.0f);
  g.setColour(line);
  // The half pixel inset puts a 1 pixel stroke exactly on whole pixels when the card's bounds are
  // whole.
  g.drawRoundedRectangle(a.getX() + 0.5f, a.getY() + 0.5f, std::max(a.getWidth() - 1, 0.0f),
                         std::max(a.getHeight() - 1, 0.0f), 10.0f, 1.0f);
}

float paintLogoMark(juce::Graphics& g, float x, float centreY, float size, juce::Colour colour, juce::Colour accent)
{
  // The tallest bar is 64 units, so size is the height of the mark.
  const float u = size / 64.0f;
  const float heights[] = {22.4f, 38.4f, 57.6f, 35.2f, 64.0f, 44.8f, 25.6f};
  for (int i = 0; i < 7; ++i) {
    g.setColour(i == 2 || i == 4 ? accent : colour);
    const float h = heights[i] * u;
    g.fillRoundedRectangle(x + 12.0f * u * static_cast<float>(i), centreY - h / 2.0f, 7.0f * u, h, 3.5f * u);
  }
  // Six steps of 12 plus the last bar's 7; at size 32 the mark is 39.5 wide.
  return 79.0f * u;
}

void paintPostItNote(juce::Graphics& g, juce::Rectangle<float> area)
{
  const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
  const float r = area.getRight(), b = area.getBottom();
  // The edges below draw from this one sequence in turn, so changing a step count also changes the
  // jitter of the edges after it.
  juce::Random random(1234);
  juce::Path outline;
  outline.startNewSubPath(x, y);
  for (int i = 1; i <= 14; ++i) outline.lineTo(x + i * w / 14.0f, y + randomJitter(random, 0.3f));
  for (int i = 1; i <= 13; ++i) outline.lineTo(r + randomJitter(random, 0.8f), y + i * (h - 26.0f) / 14.0f);
  // The edges on both sides stop short of the lower right 26 pixels, and this curve rounds off the
  // corner between them.
  outline.quadraticTo(r - 2.0f, b - 4.0f, r - 26.0f, b - 1.0f);
  for (int i = 13; i >= 0; --i) outline.lineTo(x + i * (w - 26.0f) / 14.0f, b + randomJitter(random, 0.9f));
  for (int i = 13; i >= 1; --i) outline.lineTo(x + randomJitter(random, 0.8f), y + i * h / 14.0f);
  outline.closeSubPath();

  // Narrower than the note at the top and reaching past it at the foot, so the lower edge seems to
  // lift.
  juce::Path shadow;
  shadow.startNewSubPath(x + 4, y + 4);
  shadow.lineTo(r - 4, y + 4);
  shadow.lineTo(r + 3, b + 7);
  shadow.lineTo(x - 1, b + 4);
  shadow.closeSubPath();
  juce::DropShadow(juce::Colour(0x8C000000u), 16, {0, 3}).drawForPath(g, shadow);
  juce::DropShadow(juce::Colour(0x73000000u), 10, {5, 8})
      .drawForRectangle(g, {static_cast<int>(std::lround(r - 57.2f)), static_cast<int>(std::lround(b - 41.6f)), 52, 39});

  juce::Graphics::ScopedSaveState saved(g);
  // Both shadows lie partly outside the outline and so must come before this clip. The fills after
  // it are plain rectangles that take the ragged shape from it; the saved state gives the caller's
  // clip back on return.
  g.reduceClipRegion(outline);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFFE670u), x, y, juce::Colour(0xFFFCD852u), r, b, false));
  g.fillRect(area);
  // A radial glow left of the centre that fades out over 0.7 of the width, 140 pixels for a note
  // 200 wide.
  g.setGradientFill(juce::ColourGradient(juce::Colour(0x8CFFF4AAu), x + 0.35f * w, y + 0.45f * h,
                                         juce::Colour(0x00FFFFFFu), x + 1.05f * w, y + 0.45f * h, true));
  g.fillRect(area);
  // Tiling starts at the note's corner, so the grain moves with the note.
  g.setTiledImageFill(getPaperGrainImage(), static_cast<int>(x), static_cast<int>(y), 1.0f);
  g.fillRect(area);
  // 12 percent of the height up to 34 pixels: 24 for a height of 200, 34 for 300.
  const float band = std::max(std::min(0.12f * h, 34.0f), 0.0f);
  g.setColour(juce::Colour(0x1AC8A014u));
  g.fillRect(x, y, w, band);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0x1A966E00u), 0, y + band, juce::Colour(0x00000000u), 0,
                                         y + band + 10, false));
  g.fillRect(x, y + band, w, 10.0f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0x00000000u), x + w / 2, y + h / 2, juce::Colour(0x1F785000u), x,
                                         y, true));
  g.fillRect(area);
  juce::ColourGradient light(juce::Colour(0x00FFFFFFu), r - 78, b - 78, juce::Colour(0x59FFFFFFu), r - 15.6f,
                             b - 15.6f, false);
  // The stop must be in place before setGradientFill, which takes a copy of the gradient.
  light.addColour(0.85, juce::Colour(0x40E6BE3Cu));
  g.setGradientFill(light);
  g.fillRect(r - 78, b - 78, 78.0f, 78.0f);
}

}  // namespace kelvara
