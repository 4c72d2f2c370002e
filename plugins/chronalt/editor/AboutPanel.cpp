// The about panel: the dimmed editor with a floating card naming the product, version, format and its notices.
#include "EditorColours.h"
#include "EditorPainters.h"
#include "PageText.h"
#include "PaintHelpers.h"
#include "Translations.h"

namespace chronalt {

using namespace colours;
using namespace paint;

std::string AboutFormatLine(const AboutData& a)
{
  return a.product + " \u00B7 " + a.format + " plug-in for " + a.platform;
}

std::vector<std::string> AboutNoticeLines(const AboutData& a)
{
  // Compares the exact text "CLAP"; any other format, even an empty one, gets the two VST lines.
  if (a.format == "CLAP") return {"CLAP (CLever Audio Plug-in API), free-audio project, MIT license."};
  return {"VST PlugIn Technology by Steinberg Media Technologies GmbH",
          "VST is a registered trademark of Steinberg Media Technologies GmbH."};
}

void DrawModalBackdrop(NVGcontext* vg, float x, float y, float w, float h, bool strong)
{
  // Dims the full 840 by 468 editor, whatever the card's size; `strong` only makes it more opaque.
  FillRect(vg, 0, 0, 840, 468, Rgba(8, 9, 11, strong ? 235 : 190));
  nvgBeginPath(vg);
  // Reaches 30 beyond the card on each side, so the soft shadow, shifted 6 down, is not cut off at
  // a hard edge.
  nvgRect(vg, x - 30, y - 30, w + 60, h + 60);
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 6, w, h, 10, 26, Rgba(0, 0, 0, 170), Rgba(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, y, 0, y + h, Rgba(34, 36, 40), Rgba(22, 23, 26)));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgba(66, 69, 74));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  nvgBeginPath(vg);
  nvgRect(vg, x + 24, y, w - 48, 2);
  // The accent along the top edge runs from transparent at the left to nearly opaque at the right.
  nvgFillPaint(vg, nvgLinearGradient(vg, x + 24, y, x + w - 24, y, Cyan(0), Cyan(230)));
  nvgFill(vg);
}

void DrawCardHeader(NVGcontext* vg, float x, float y, float w, float h, const char* subtitle, const char* version)
{
  (void)h;
  kelvara::ui::DrawLogoBars(vg, x + 32, y + 40, 26, Bright(), Amber());
  Spaced(vg, x + 78.09375f, y + 40, "CHRONALT", "Michroma", 22, 3, Bright(), 0);
  Spaced(vg, x + 78.09375f, y + 64, subtitle, "Saira", 10.5f, 3, Grey(), 0);
  Spaced(vg, x + w - 32, y + 64, std::string("Version ") + version, "Saira", 12, 0.5f, Grey(), 2);
  Line(vg, x + 32, y + 84.5f, x + w - 32, y + 84.5f, Rgba(58, 61, 66), 1);
}

void DrawAboutPanel(NVGcontext* vg, const AboutData& a, bool hover)
{
  // The card spans 170 to 670 and 62 to 384. With a margin of 32 the text runs from 202 to 638,
  // which is the 436 passed as the fitting width below.
  DrawModalBackdrop(vg, 170, 62, 500, 322, false);
  DrawCardHeader(vg, 170, 62, 500, 322, Tr("WORK TIME TRACKING"), a.version.c_str());
  // Drawing returns the text's width, which the hover underline needs to match the address in
  // length.
  const float linkWidth = Spaced(vg, 202, 170, a.web, "Saira", 13, 0.5f, Cyan(hover ? 255 : 205), 0);
  if (hover) FillRect(vg, 202, 170 + 0.62f * 13, linkWidth, 1, Cyan(160));
  Line(vg, 202, 184.5f, 638, 184.5f, Rgba(58, 61, 66), 1);
  Line(vg, 202, 270.5f, 638, 270.5f, Rgba(58, 61, 66), 1);
  Spaced(vg, 202, 292, "Made by Kelvara Audio. All rights reserved.", "Saira", 12.5f, 0.3f, Light(), 0);
  DrawSpacedTextFitted(vg, 202, 318, AboutFormatLine(a).c_str(), 12.5f, Mid(), 0.2f, 436, 0, "Saira");
  const std::vector<std::string> notices = AboutNoticeLines(a);
  // Lines sit 21 apart, at 339 and 360, so the two VST lines stay above the card's lower edge at
  // 384.
  for (size_t i = 0; i < notices.size(); ++i)
    DrawSpacedTextFitted(vg, 202, 339 + 21 * float(i), notices[i].c_str(), 11.5f, Grey(), 0.2f, 436, 0, "Saira");
  Spaced(vg, 670, 400, "CLICK ANYWHERE TO CLOSE", "Saira", 10, 2.2f, Grey(), 2);
}

}  // namespace chronalt
