#pragma once
// The maker's look for the notes editor and the Reader: dark panels, pill buttons, tick-dot toggles, a percentage
// bar for sliders, the gear button, and Saira for every text that names no typeface.
#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvara {

namespace colours {
inline const juce::Colour background{0xFF111317}, panelTop{0xFF2D2F33}, panel{0xFF232528}, line{0xFF3E4146},
    textBright{0xFFF0F1F3}, text{0xFFD6D8DC}, textDim{0xFFB0B3B9}, disabled{0xFF585B61}, cyan{0xFF3EE8F2},
    amber{0xFFFFB74A}, well{0xFF0E1013}, wellBottom{0xFF131518}, edge{0xFF060709}, rim{0xFF3C3F44},
    dimGrey{0xFF8C8F95}, darkText{0xFF16181C}, ink{0xFF26283A}, headerLine{0xFF34363A}, postItPlaceholder{0xFF96803C};
}  // namespace colours

class LookAndFeel : public juce::LookAndFeel_V4 {
public:
  LookAndFeel();

  juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
  juce::Font getPopupMenuFont() override;
  juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
  void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                            bool down) override;
  void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
  void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                        float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
};

class GearButton : public juce::Button {
public:
  explicit GearButton(const juce::String& name) : juce::Button(name) {}
  void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

}  // namespace kelvara
