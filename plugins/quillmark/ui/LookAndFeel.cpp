/*
 * Fills JUCE's colour table and draws buttons, toggles, slider bars and the gear from plain
 * shapes. The constructor's colours serve the widgets JUCE draws itself; the drawing methods here
 * take the constants directly, so a colour set on a single component does not reach them. They
 * keep no state between calls and read toggle state, size and value from the component at each
 * paint.
 */
#include "LookAndFeel.h"

#include <cmath>

#include "Fonts.h"

namespace kelvara {

LookAndFeel::LookAndFeel()
{
  using namespace colours;
  setColour(juce::ResizableWindow::backgroundColourId, background);
  setColour(juce::TextEditor::textColourId, text);
  // The cast picks withAlpha's byte overload (0 to 255); a plain int would be ambiguous between it
  // and the float one (0 to 1). 0x40 is about a quarter opaque.
  setColour(juce::TextEditor::highlightColourId, cyan.withAlpha(static_cast<juce::uint8>(0x40)));
  setColour(juce::TextEditor::highlightedTextColourId, textBright);
  setColour(juce::CaretComponent::caretColourId, amber);
  // Transparent backgrounds and outlines, here and for list boxes below, let the surface painted
  // behind the component show through.
  setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
  setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
  setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
  setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
  setColour(juce::Label::textColourId, textDim);
  setColour(juce::TextButton::textColourOffId, textDim);
  setColour(juce::TextButton::textColourOnId, amber);
  setColour(juce::ToggleButton::textColourId, textDim);
  setColour(juce::PopupMenu::backgroundColourId, panel);
  setColour(juce::PopupMenu::textColourId, text);
  setColour(juce::PopupMenu::highlightedBackgroundColourId, line);
  setColour(juce::PopupMenu::highlightedTextColourId, textBright);
  setColour(juce::ScrollBar::thumbColourId, disabled);
  setColour(juce::TooltipWindow::backgroundColourId, panel);
  setColour(juce::TooltipWindow::textColourId, text);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont(const juce::Font& font)
{
  // A font that names no typeface carries JUCE's placeholder for the default sans-serif. It gets
  // Saira whatever style it asks for, so bold makes no difference here.
  if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName()) return getSairaTypeface();
  return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

juce::Font LookAndFeel::getPopupMenuFont() { return sairaFont(15.0f, 0.0f); }

juce::Font LookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
  // A height of 25 still takes the smaller lettering; 26 is the first with the larger.
  return buttonHeight > 25 ? sairaFont(13.0f, 2.0f) : sairaFont(11.0f, 1.6f);
}

void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                       bool down)
{
  using namespace colours;
  // The inset of 1 pixel leaves room for the outline, whose 1.2 pixel stroke reaches 0.6 beyond
  // the area. A button 30 high gives an area of 28 and a radius of 14, which makes the ends half
  // circles.
  const juce::Rectangle<float> area(1.0f, 1.0f, std::max(button.getWidth() - 2.0f, 0.0f),
                                    std::max(button.getHeight() - 2.0f, 0.0f));
  const float radius = area.getHeight() / 2.0f;
  g.setColour(down || button.getToggleState() ? well : panel.darker(0.15f));
  g.fillRoundedRectangle(area, radius);
  juce::Colour outline = line;
  // The order sets the priority: disabled hides the toggle state, and a button that is on keeps
  // its stronger amber under the mouse.
  if (!button.isEnabled())
    outline = disabled.withAlpha(static_cast<juce::uint8>(0x80));
  else if (button.getToggleState())
    outline = amber.withAlpha(static_cast<juce::uint8>(0xE6));
  else if (highlighted)
    outline = amber.withAlpha(static_cast<juce::uint8>(0x99));
  g.setColour(outline);
  g.drawRoundedRectangle(area, radius, 1.2f);
}

void LookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
  using namespace colours;
  const float h = static_cast<float>(button.getHeight());
  // Centred on (10, h / 2), as are both circles of the dot below, so moving the box means moving
  // them too. At height 24 its top is at 4.
  const juce::Rectangle<float> box(2.0f, h / 2.0f - 8.0f, 16.0f, 16.0f);
  g.setColour(well);
  g.fillRoundedRectangle(box, 4.0f);
  g.setColour(highlighted ? textDim : line);
  g.drawRoundedRectangle(box, 4.0f, 1.2f);
  const bool on = button.getToggleState();
  if (on) {
    // A faint wide disc under a solid small one makes the dot glow.
    g.setColour(amber.withAlpha(static_cast<juce::uint8>(0x59)));
    g.fillEllipse(4.0f, h / 2.0f - 6.0f, 12.0f, 12.0f);
    g.setColour(amber);
    g.fillEllipse(6.5f, h / 2.0f - 3.5f, 7.0f, 7.0f);
  }
  g.setColour(on ? text : textDim);
  g.setFont(sairaFont(13.0f, 1.8f));
  // The text starts 8 pixels after the box, which ends at 18; a button narrower than 26 leaves it
  // no width.
  g.drawText(button.getButtonText(),
             juce::Rectangle<float>(26.0f, 0.0f, std::max(button.getWidth() - 26.0f, 0.0f), h),
             juce::Justification::centredLeft, true);
}

void LookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                   float, juce::Slider::SliderStyle, juce::Slider& slider)
{
  using namespace colours;
  const juce::Rectangle<float> track(x + 0.5f, y + 0.5f, std::max(width - 1.0f, 0.0f), std::max(height - 1.0f, 0.0f));
  g.setColour(well);
  g.fillRoundedRectangle(track, 6.0f);
  g.setColour(edge);
  g.drawRoundedRectangle(track, 6.0f, 1.2f);
  const float left = track.getX() + 2.0f;
  // sliderPos is the pixel the value lies at. Near the minimum it can fall left of the fill's
  // start, and the limit then gives a bar of no width instead of a negative one.
  const float right = std::max(sliderPos - 2.0f, left);
  g.setColour(amber.withAlpha(static_cast<juce::uint8>(0xD9)));
  g.fillRoundedRectangle(juce::Rectangle<float>(left, track.getY() + 2.0f, std::max(right - left, 0.0f),
                                                std::max(track.getHeight() - 4.0f, 0.0f)),
                         4.5f);
  const double value = slider.getValue();
  // Near the top of the range the amber bar reaches under the figures at the right, so they turn
  // dark. The test uses the value and not the position, and like the percentage it takes the range
  // to be 0 to 1.
  g.setColour(value > 0.84 ? well : text);
  g.setFont(sairaFont(12.5f, 1.2f));
  // nearbyint rounds halves to even in the default rounding mode: 0.125 shows 12 %, 0.375 shows 38
  // %.
  g.drawText(juce::String(static_cast<int>(std::nearbyint(value * 100.0))) + " %",
             juce::Rectangle<float>(track.getX() + 10.0f, track.getY(), std::max(track.getWidth() - 20.0f, 0.0f),
                                    track.getHeight()),
             juce::Justification::centredRight, true);
}

void GearButton::paintButton(juce::Graphics& g, bool highlighted, bool)
{
  using namespace colours;
  // text is qualified because juce::Button has a member of that name, which would be found before
  // the colour.
  g.setColour(getToggleState() ? cyan : highlighted ? colours::text : textDim);
  const float cx = getWidth() / 2.0f, cy = getHeight() / 2.0f;
  juce::Path gear;
  // Each step covers 22.5 degrees at one radius, 9 for a tooth and 6.5 for a gap, which gives
  // eight teeth. Step 0 runs from 0 to 22.5 degrees at 9; step 1 starts at the same angle at 6.5,
  // so the line between them is the tooth's flank.
  for (int i = 0; i < 16; ++i) {
    const float r = i % 2 == 0 ? 9.0f : 6.5f;
    const float a = static_cast<float>(i) * juce::MathConstants<float>::pi / 8.0f;
    const float b = a + juce::MathConstants<float>::pi / 8.0f;
    if (i == 0)
      gear.startNewSubPath(cx + r * std::cos(a), cy + r * std::sin(a));
    else
      gear.lineTo(cx + r * std::cos(a), cy + r * std::sin(a));
    gear.lineTo(cx + r * std::cos(b), cy + r * std::sin(b));
  }
  gear.closeSubPath();
  gear.addEllipse(cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
  // With even-odd filling the circle inside the outline becomes a hole, whichever way either was
  // drawn.
  gear.setUsingNonZeroWinding(false);
  g.fillPath(gear);
}

}  // namespace kelvara
