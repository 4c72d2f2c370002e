/*
 * Paints the about page as a card over the dimmed main view and tells whether a point lies on its
 * web link. Nothing is remembered between frames: the caller keeps the hover value, usually the
 * last result of the hit test, and hands it back when drawing. Link and hit area are placed
 * separately from the same card origin, so moving one means moving the other.
 */
#include "AboutPage.h"

#include <string>

#include "EditorControl.h"
#include "EditorText.h"
#include "shared/ui/DrawingHelpers.h"

namespace zendrel {

using kelvara::ui::NvgRgba;

namespace {

// Centres the card in the 720 by 580 editor: (720 - 520) / 2 = 100 and (580 - 330) / 2 = 125.
constexpr float x0 = 100, y0 = 125, kCardWidth = 520, kCardHeight = 330;

void DimEditor(NVGcontext* vg) { kelvara::ui::FillRect(vg, 0, 0, 720, 580, NvgRgba(6, 7, 9, 205)); }

void DrawDivider(NVGcontext* vg, float y) { kelvara::ui::FillRect(vg, x0 + 26, y, kCardWidth - 52, 1, NvgRgba(62, 65, 70)); }

void DrawAboutTitle(NVGcontext* vg)
{
  kelvara::ui::DrawLogoBars(vg, x0 + 26, y0 + 38, 24, colour::Bright(), colour::Amber());
  const float x = x0 + 67.625f;
  const float kv = DrawSpacedText(vg, x, y0 + 38.5f, "KV", 14, colour::Bright(), 2.2f, 0, "Michroma");
  DrawSpacedText(vg, x + kv + 10, y0 + 38.5f, "ZENDREL", 14, colour::Amber(), 2.2f, 0, "Michroma");
  DrawSpacedText(vg, x, y0 + 60, "AUTOMATIC PHASE MATCHING", 8, colour::Dim(), 2.0f, 0, "Saira");
}

void DrawLink(NVGcontext* vg, float x, float y, const char* text, bool hovered, float size)
{
  const float w = DrawSpacedText(vg, x, y, text, size, colour::Accent(hovered ? 255 : 205), 0.4f, 0, "Saira");
  if (hovered) kelvara::ui::FillRect(vg, x, y + 8, w, 1, colour::Accent(160));
}

}  // namespace

// The band reaches ten units above and below the link's drawn y of y0 + 110. Its width of 190 is
// fixed and does not follow the measured text.
int HitTestAbout(float x, float y) { return x0 + 26 <= x && x < x0 + 216 && y0 + 100 <= y && y < y0 + 120 ? 1 : 0; }

void DrawAboutPage(NVGcontext* vg, const AboutInfo& about, int aboutHover)
{
  DimEditor(vg);
  kelvara::ui::DrawCardPanel(vg, x0, y0, kCardWidth, kCardHeight);
  DrawAboutTitle(vg);
  const std::string version = "Version " + about.version;
  DrawSpacedText(vg, x0 + 26, y0 + 86, version.c_str(), 10, colour::Light(), 0.5f, 0, "Saira");
  DrawLink(vg, x0 + 26, y0 + 110, "kelvara-audio.com", aboutHover == 1, 10);
  DrawDivider(vg, y0 + 124);
  DrawDivider(vg, y0 + 192);
  DrawSpacedText(vg, x0 + 26, y0 + 210, "\xC2\xA9 2026 Kelvara Audio", 9, colour::Light(), 0.3f, 0, "Saira");

  std::string product;
  const char* notices[2] = {nullptr, nullptr};
  if (about.format == "AU") {
    product = "Audio Units plug-in for macOS";
    notices[0] = "Audio Units and macOS are trademarks of Apple Inc.";
  } else if (about.format == "CLAP") {
    product = "CLAP plug-in for " + about.system;
    notices[0] = "CLAP (CLever Audio Plug-in API), free-audio project, MIT license.";
  } else if (about.format == "LV2") {
    product = "LV2 plug-in for " + about.system;
    notices[0] = "LV2 audio plug-in standard, ISC license.";
  } else {
    // A format that matches none of the names above ends up here as well.
    product = "VST3 plug-in for " + about.system;
    notices[0] = "VST PlugIn Technology by Steinberg Media Technologies GmbH";
    notices[1] = "VST is a registered trademark of Steinberg Media Technologies GmbH.";
  }
  float y = y0 + 234;
  // 468 is the card width less the 26 margin on both sides.
  DrawFittedText(vg, x0 + 26, y, product.c_str(), 9, 468, colour::Mid(), 0.2f, 0, "Saira");
  for (const char* notice : notices)
    if (notice) {
      // Only notices that are set move y on, so the VST3 lines sit at 359, 377 and 395.
      y += 18;
      DrawFittedText(vg, x0 + 26, y, notice, 8, 468, colour::Dim(), 0.2f, 0, "Saira");
    }
  DrawSpacedText(vg, x0 + kCardWidth, y0 + 344, "CLICK ANYWHERE TO CLOSE", 7.5f, colour::Dim(), 1.8f, 2, "Saira");
}

}  // namespace zendrel
