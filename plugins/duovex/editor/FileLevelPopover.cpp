// The popover beside the version list with a large fader for one file's trim.
#include <algorithm>
#include <cmath>

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

void MainView::DrawFileLevelPopover(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  // A row gone meanwhile closes the popover at the next tick.
  if (trimPopoverRow < 0 || size_t(trimPopoverRow) >= engine.rows.size()) return;
  const size_t row = size_t(trimPopoverRow);
  // Converts the anchor's middle from screen pixels to the unscaled units that R takes.
  const float anchorMid = (trimPopoverAnchor.MH() - GetRECT().T) / scale;
  // Centres the 450 high popover on the anchor but keeps it within the editor's 992 units: an
  // anchor at 100 would give -125 and is moved to 8, and the bottom never passes 984.
  const float y0 = std::clamp(anchorMid - 225.f, 8.f, 534.f);
  trimPopoverRect = R(1064, y0, 1214, y0 + 450);
  const double t = engine.FileTrimDb(row);
  // A trim below 0.05 dB would print as zero with a sign, so it is shown as an untouched 0.0 dB.
  const bool active = std::fabs(t) >= 0.05;
  const float c = y0 + 226.f;
  // 12 dB take 150 units, so +12 falls on y0 + 76 and -12 on y0 + 376, the two ends of the track.
  const auto yOf = [c](double v) { return c - float(v / 12.0 * 150.0); };
  const ig::IColor themeB = ThemeB();

  g.FillRoundRect(Colour(6, 10, 14, 120), trimPopoverRect.GetPadded(S(6)), S(14));
  g.FillRoundRect(Colour(24, 37, 47), trimPopoverRect, S(10));
  g.DrawRoundRect(kFrameLine, trimPopoverRect, S(10), LineWidth(1.5f));
  g.FillRect(themeB, R(1082, y0, 1196, y0 + 1.5f));
  // The empty handler covers the popover's face; it is registered before the fader's region, which
  // lies inside it.
  AddHitRegion(trimPopoverRect, [](float, float, const ig::IMouseMod&) {});
  // The name's UTF-8 bytes are copied one by one into a plain string, which keeps umlauts intact.
  const std::u8string name = engine.rows[row].path.filename().u8string();
  DrawFittedText(g, Style(kFontLabelBold, 19.5f, kEntryText, ig::EAlign::Center), std::string(name.begin(), name.end()),
                 R(1074, y0 + 10, 1204, y0 + 40));
  g.DrawText(Style(kFontLabel, 19.5f, kHintText, ig::EAlign::Center), "PEGEL DIESER DATEI", R(1070, y0 + 38, 1208, y0 + 62));
  g.FillRoundRect(Colour(12, 20, 26), R(1130, y0 + 76, 1148, y0 + 376), S(9));
  for (double v : {12.0, 6.0, 0.0, -6.0, -12.0}) {
    const float y = yOf(v);
    g.DrawLine(v == 0.0 ? Colour(120, 136, 148) : Colour(56, 72, 84), X(1109), Y(y), X(1125), Y(y),
               LineWidth(v == 0.0 ? 1.5f : 1.f));
    g.DrawText(Style(kFontDigits, 15.5f, kLightText, ig::EAlign::Far), FormatNumber(v > 0 ? "+%.0f" : "%.0f", v).c_str(),
               R(1068, y - 12, 1105, y + 12));
  }
  const float yt = yOf(t);
  if (active) g.FillRoundRect(WithAlpha(themeB, 130), R(1134, std::min(c, yt), 1144, std::max(c, yt)), S(3));
  g.FillRoundRect(active ? themeB : Colour(190, 202, 210), R(1115, yt - 9, 1163, yt + 9), S(4));
  g.DrawLine(Colour(24, 37, 47), X(1125), Y(yt), X(1153), Y(yt), LineWidth(2));
  // A right or command click sets the trim to 0 and starts no drag. Any other press records the
  // position and the present trim as the drag's starting point, leaving the trim itself unchanged.
  AddHitRegion(R(1105, y0 + 64, 1173, y0 + 388), [this, row](float, float py, const ig::IMouseMod& mod) {
    CompareEngine& e = plug->Engine();
    if (mod.R || mod.C) {
      e.SetFileTrim(row, 0.0);
      return;
    }
    drag.mode = kDragSourceTrim;
    drag.target = int32_t(row);
    drag.startPos = py;
    drag.startValue = e.FileTrimDb(row);
  });
  g.DrawText(Style(kFontDigits, 32, active ? themeB : kLightText, ig::EAlign::Center),
             active ? FormatNumber("%+.1f dB", t).c_str() : "0.0 dB", R(1064, y0 + 392, 1214, y0 + 432));
  g.DrawText(Style(kFontLabel, 15.5f, kHintText, ig::EAlign::Center), "Cmd-Klick / Doppelklick: 0",
             R(1064, y0 + 430, 1214, y0 + 452));
}

}  // namespace kelvara::ui
