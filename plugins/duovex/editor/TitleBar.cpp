// The title bar, the status line at the foot of the sources column, the about card and the name chip.
#include <cmath>
#include <cstring>

#include "Duovex.h"
#include "MainView.h"
#include "platform/OpenLink.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara::ui {

namespace {
// Used for the click only. The visible address on the card is a separate literal in
// DrawAboutPanel, so the two have to change together.
constexpr const char* kWebAddress = "https://kelvara-audio.com";
// The card is laid out in units of its own: 520 by 330 of them, times 1.9, give the 988 by 627
// drawn below. 298 centres it under the 1584-wide title bar, (1584 - 988) / 2.
constexpr float kCardX = 298.f, kCardY = 182.5f, kCardUnit = 1.9f;

// DrawAboutPanel tests the result for VST3 and CLAP only, so "app", an empty string for a null
// host and other names all lead to its standalone text.
const char* BuildFormat(const KVDuovex& plug)
{
  const iplug::IHostBridge* host = plug.GetHostBridge();
  if (host && host->IsAppWrapper()) return "app";
  return host ? host->FormatName() : "";
}
}  // namespace

// The leading :: selects the free function; without it the name would resolve to this member,
// which takes layout units instead of converted ones.
void MainView::DrawLogoBars(ig::IGraphics& g, float left, float centreY, float size, const ig::IColor& colour)
{
  ::kelvara::ui::DrawLogoBars(g.GetDrawContext(), X(left), Y(centreY), S(size), ig::ToNVGColor(colour),
                              ig::ToNVGColor(ThemeB()));
}

void MainView::DrawTitleBar(ig::IGraphics& g)
{
  g.FillRect(Colour(18, 28, 37), R(0, 0, 1584, 76));
  DrawLogoBars(g, 26, 38, 34, kIconLine);
  g.DrawText(Style(kFontTitle, 27, kBrightText), "KV DUOVEX", R(84, 16, 554, 60));
  BindAction(*this, R(26, 12, 556, 64), [this] {
    aboutOpen = 1;
    settingsOpen = 0;
  });
  if (!plug->LiveInput()) {
    const ig::IRECT badge = R(560, 19, 732, 59);
    g.FillRoundRect(Colour(23, 36, 46), badge, S(5));
    g.DrawRoundRect(kFrameLine, badge, S(5), LineWidth(1));
    g.DrawText(Style(kFontLabel, 19.5f, Colour(207, 216, 222), ig::EAlign::Center), "STANDALONE", badge);
  }
  const ig::IRECT box = R(750, 15, 1140, 63);
  g.FillRoundRect(kSegmentFill, box, S(6));
  g.DrawRoundRect(kFrameLine, box, S(6), LineWidth(1));
  // The 44 units kept free on the right make room for the arrow, whose stroke runs from 31 to 17
  // units before the edge.
  DrawFittedText(g, Style(kFontLabel, 24, kBrightText), plug->Presets().CurrentPresetName(),
                 ig::IRECT(box.L + S(16), box.T, box.R - S(44), box.B));
  const float right = box.R, middle = box.MH();
  g.PathMoveTo(right - S(31), middle - S(3));
  g.PathLineTo(right - S(24), middle + S(4));
  g.PathLineTo(right - S(17), middle - S(3));
  g.PathStroke(ThemeA(), LineWidth(2.2f));
  // Captures the box by value because the click comes after this local is gone.
  BindAction(*this, box, [this, box] { ShowPresetMenu(box); });
  const ig::IColor gear = Colour(201, 210, 216);
  const float cx = X(1184), cy = Y(39);
  g.FillCircle(gear, cx, cy, S(15));
  // The hole repeats the bar's fill colour and must follow it if that changes. The teeth, at
  // radius 16 and size 4, reach inwards only to 12, clear of the hole's 6.5.
  g.FillCircle(Colour(18, 28, 37), cx, cy, S(6.5f));
  for (int k = 0; k < 8; ++k) {
    const double a = double(k) * 45.0 * M_PI / 180.0;
    g.FillCircle(gear, cx + S(16) * float(std::sin(a)), cy - S(16) * float(std::cos(a)), S(4));
  }
  BindAction(*this, R(1162, 17, 1206, 61), [this] { settingsOpen = settingsOpen ? 0 : 1; });
}

void MainView::DrawStatusLine(ig::IGraphics& g)
{
  const CompareEngine& engine = plug->Engine();
  const uint64_t n = engine.PendingJobCount();
  std::string text = "Bereit";
  ig::IColor dot = kDimText;
  // Pending jobs take precedence, so the dot gets the theme colour only when none is left and a
  // file is selected.
  if (n > 0) {
    text = "Analyse: " + std::to_string(n) + (n == 1 ? " Datei" : " Dateien");
  } else if (engine.SelectedFile() != nullptr) {
    text = "Bereit: Pegel + Sync";
    dot = ThemeA();
  }
  g.FillCircle(dot, X(1250), Y(910), S(7));
  g.DrawText(Style(kFontLabel, 19.5f, Colour(207, 216, 222)), text.c_str(), R(1266, 894, 1566, 926));
  g.DrawLine(Colour(36, 51, 62), X(1238), Y(936), X(1568), Y(936), LineWidth(1));
  DrawLogoBars(g, 1242, 964, 20, kLightText);
  g.DrawText(Style(kFontTitle, 18, kLightText), "KELVARA AUDIO", R(1274, 946, 1474, 982));
  // The about card spells out the same version in its own literal; raise both together.
  g.DrawText(Style(kFontDigits, 20, kHintText, ig::EAlign::Far), "v1.1.2", R(1480, 946, 1568, 982));
}

// Positions are in card units. With a width, cardX is the left edge, centre or right edge for
// alignment 0, 1 or 2; without one, the box runs from cardX to the 26-unit margin on the side the
// text grows towards. cardY is the vertical middle of a box 24 units high.
void MainView::DrawAboutText(ig::IGraphics& g, float cardX, float cardY, const std::string& text, float size,
                             const ig::IColor& colour, float width, int alignment, const char* font)
{
  float left = cardX, right = cardX + width;
  if (width <= 0.f) {
    if (alignment == 2) {
      left = 26.f;
      right = cardX;
    } else {
      right = 520.f - 26.f;
    }
  }
  if (width > 0.f && alignment == 2) {
    left = cardX - width;
    right = cardX;
  } else if (width > 0.f && alignment == 1) {
    left = cardX - 0.5f * width;
    right = cardX + 0.5f * width;
  }
  const ig::IRECT box = R(kCardX + kCardUnit * left, kCardY + kCardUnit * (cardY - 12),
                          kCardX + kCardUnit * right, kCardY + kCardUnit * (cardY + 12));
  const ig::EAlign align = alignment == 2 ? ig::EAlign::Far : alignment == 1 ? ig::EAlign::Center : ig::EAlign::Near;
  const float nominal = size * 2.6f;
  float current = nominal;
  ig::IText style = Style(font ? font : kFontLabel, current, colour, align);
  // Shrinks in steps of 0.5 until the text fits or 72 % is reached: size 10 starts at 26 and stops
  // at 18.5, the first step not above 18.72. DrawFittedText deals with what is still too wide.
  while (g.MeasureText(style, text.c_str()) > box.W() && current > 0.72f * nominal) {
    current -= 0.5f;
    style = Style(font ? font : kFontLabel, current, colour, align);
  }
  DrawFittedText(g, style, text, box);
}

void MainView::DrawAboutDivider(ig::IGraphics& g, float cardY)
{
  const float y = Y(kCardY + kCardUnit * cardY);
  g.DrawLine(Colour(36, 51, 62), X(kCardX + kCardUnit * 26), y, X(kCardX + kCardUnit * 494), y, LineWidth(1.2f));
}

void MainView::DrawAboutPanel(ig::IGraphics& g)
{
  // Holds x, y, width and height in layout units, whereas R below takes the right and bottom
  // edges.
  aboutCard = {kCardX, kCardY, 988.f, 627.f};
  // The veil has to come before the card, or it would darken the card as well.
  g.FillRect(Colour(6, 10, 14, 205), GetRECT());
  BindAction(*this, GetRECT(), [this] { aboutOpen = 0; });
  const ig::IRECT card = R(kCardX, kCardY, kCardX + 988, kCardY + 627);
  g.FillRoundRect(Colour(24, 37, 47), card, S(12));
  g.DrawRoundRect(kFrameLine, card, S(12), LineWidth(1.5f));
  const auto cx = [](float x) { return kCardX + kCardUnit * x; };
  const auto cy = [](float y) { return kCardY + kCardUnit * y; };
  g.FillRect(ThemeB(), R(cx(24), cy(0), cx(496), cy(1.5f)));
  DrawLogoBars(g, cx(26), cy(38), 24 * kCardUnit, kIconLine);
  g.DrawText(Style(kFontTitle, 27, kBrightText), "KV DUOVEX", R(cx(66), cy(22), cx(446), cy(50)));
  DrawAboutText(g, 66, 56, "A/B MIX COMPARISON", 7.5f, kHintText, 0, 0);
  DrawAboutText(g, 26, 86, "Version 1.1.2", 10, kBrightText, 200, 0);
  // __DATE__ is the day this source was compiled, so a build that recompiles only other sources
  // keeps the old date.
  DrawAboutText(g, 494, 86, std::string("Build ") + __DATE__, 8.5f, kHintText, 200, 2);
  DrawAboutText(g, 26, 108, "kelvara-audio.com", 10, ThemeA(), 220, 0);
  BindAction(*this, R(cx(26), cy(98), cx(246), cy(118)), [] { kv::platform::OpenLink(kWebAddress); });
  DrawAboutDivider(g, 124);
  DrawAboutDivider(g, 196);
  DrawAboutText(g, 26, 214, "\u00A9 2026 Kelvara Audio. Alle Rechte vorbehalten.", 9, kBrightText, 468, 0);
  const std::string format = BuildFormat(*plug);
  const char* first = format == "VST3"   ? "VST3 plug-in for Linux"
                      : format == "CLAP" ? "CLAP plug-in for Linux"
                                         : "Standalone app for Linux";
  std::vector<std::string> lines{
      "Fonts: Michroma, Saira, Rajdhani (SIL Open Font License). Monocypher (BSD-2/CC0)."};
  if (format == "VST3") {
    lines.push_back("VST PlugIn Technology by Steinberg Media Technologies GmbH");
    lines.push_back("VST is a registered trademark of Steinberg Media Technologies GmbH.");
  } else if (format == "CLAP") {
    lines.push_back("CLAP (CLever Audio Plug-in API), free-audio project, MIT license.");
  }
  DrawAboutText(g, 26, 238, first, 9, kLightText, 468, 0);
  // Rows follow the first line at 238 in steps of 18. VST3 has the most, three, at 256, 274 and
  // 292, which still end above the card's foot at 330.
  for (size_t i = 0; i < lines.size(); ++i)
    DrawAboutText(g, 26, 238 + 18 * float(i + 1), lines[i], 8, kHintText, 468, 0);
  // At 344 the hint lies below the card, which ends at 330, and its right edge lines up with the
  // card's at 520.
  DrawAboutText(g, 520, 344, "KLICK ZUM SCHLIESSEN", 7.5f, kHintText, 240, 2);
}

// The chip hugs the text instead of filling rect: FitText gets the width less 10 units of padding
// on either side, and the background is as wide as the result plus that padding, but never passes
// rect.R.
void MainView::DrawTextChip(ig::IGraphics& g, const ig::IColor& colour, const std::string& text, const ig::IRECT& rect)
{
  const ig::IText style = Style(kFontLabelBold, 24, colour);
  const std::string shown = FitText(g, style, text, rect.W() - S(20));
  const float width = g.MeasureText(style, shown.c_str());
  g.FillRoundRect(Colour(16, 24, 32, 215), ig::IRECT(rect.L, rect.T, std::min(rect.L + width + S(20), rect.R), rect.B),
                  S(5));
  g.DrawText(style, shown.c_str(), ig::IRECT(rect.L + S(10), rect.T, rect.R, rect.B));
}

}  // namespace kelvara::ui
