// The A/B block, the mode and matching controls, the transport, the position, the loop and the cue buttons.
#include <algorithm>
#include <cmath>

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

// From 1 upwards the factor blends towards white, below 1 it darkens towards black: a channel of
// 101 becomes 119 at 1.12 and 82 at 0.82, fractions cut off. The clamp catches factors above 2 or
// below 0. The alpha of the input is not carried over.
ig::IColor ScaleColour(const ig::IColor& colour, double factor)
{
  const auto channel = [factor](int c) {
    const double v = factor >= 1.0 ? c + (255 - c) * (factor - 1.0) : c * factor;
    return std::clamp(int(v), 0, 255);
  };
  return Colour(channel(colour.R), channel(colour.G), channel(colour.B));
}

// cx, cy and radius are already converted, so unit has to carry the same scale for the head to
// match. The base straddles the circle and the tip lies 8 units along the tangent: at 90 degrees
// the base is right of the centre and the tip points down.
void DrawArcArrowHead(ig::IGraphics& g, float cx, float cy, float radius, float angleDeg, const ig::IColor& colour,
                      float unit)
{
  const double a = angleDeg * M_PI / 180.0;
  // Outward radial direction and the clockwise tangent, with 0 pointing up.
  const float rx = float(std::sin(a)), ry = float(-std::cos(a));
  const float tx = float(std::cos(a)), ty = float(std::sin(a));
  const float bx = cx + rx * radius, by = cy + ry * radius;
  const float tip = 8.f * unit, half = 6.4f * unit;
  g.FillTriangle(colour, bx + tx * tip, by + ty * tip, bx - rx * half, by - ry * half, bx + rx * half, by + ry * half);
}

void MainView::DrawButtonFrame(ig::IGraphics& g, const ig::IRECT& rect, bool active, const ig::IColor& activeColour)
{
  g.FillRoundRect(active ? activeColour : kSegmentFill, rect, S(6));
  g.DrawRoundRect(active ? activeColour : kFrameLine, rect, S(6), LineWidth(1));
}

// Draws from the state the engine and the player hold at this moment. The click actions fetch both
// again when they run, because the values read here may be outdated by then.
void MainView::DrawTransportStrip(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const Player& player = plug->GetPlayer();
  const bool live = plug->LiveInput();
  const int side = player.PublishedSide() == 1 ? 1 : 0;
  const ig::IColor sideColour = side == 1 ? ThemeB() : ThemeA();
  const ig::IColor mainText = kBrightText, hint = kHintText, iconGrey = Colour(201, 210, 216);
  // Until the engine has a sample rate, 48000 stands in and keeps the division valid: 96000
  // samples then read as 2 s.
  const double rate = engine.sampleRate > 0.0 ? engine.sampleRate : 48000.0;
  const double position =
      std::max(0.0, double(live ? player.PublishedBPosition() : player.PublishedTimeline()) / rate);

  g.FillRoundRect(Colour(22, 34, 44), R(12, 750, 1218, 982), S(5));
  const ig::IRECT block = R(24, 762, 276, 970);
  g.FillRoundRectLinearGradient(ScaleColour(sideColour, 1.12), ScaleColour(sideColour, 0.82), block.L, block.T, block.R,
                                block.B, block, S(10));
  // Side 1 is the reference in mode 1 and mix B otherwise; the other side is captioned MIX or MIX
  // A.
  const char* caption = engine.mode == 1 ? (side == 1 ? "REF" : "MIX") : (side == 1 ? "MIX B" : "MIX A");
  g.DrawText(Style(kFontLabelBold, 75, Colour(255, 255, 255), ig::EAlign::Center), caption, R(24, 762, 276, 944));
  g.DrawText(Style(kFontLabel, 19.5f, Colour(255, 255, 255, 215), ig::EAlign::Center), "Taste \u2190 \u2192",
             R(24, 926, 276, 960));
  BindAction(*this, block, [this] { plug->Engine().SelectSide(plug->GetPlayer().PublishedSide() == 1 ? 0 : 1); });
  g.DrawLine(Colour(42, 57, 69), X(290), Y(766), X(290), Y(966), LineWidth(1));

  if (page == 5) {
    g.DrawText(Style(kFontLabel, 24, mainText), live ? "Messung: live seit Reset" : "Messung: ganze Datei",
               R(306, 770, 606, 820));
    if (live) DrawTextButton(g, R(600, 774, 720, 818), "Reset", [this] { plug->RequestLiveReset(); }, true);
  } else {
    DrawSegmentedSelector(g, 306, 772, 46, {{"Versionen", 156}, {"Referenz", 146}}, engine.mode == 1 ? 1 : 0,
                          [this](int index) {
                            CompareEngine& e = plug->Engine();
                            e.mode = index == 1 ? 1 : 0;
                            // The mode is stored first, so the repeated selection already runs
                            // under the new one. A negative index means nothing is selected; cast
                            // to size_t it would become a huge index, hence the check.
                            if (e.selected >= 0) e.SelectSource(size_t(e.selected), true);
                          },
                          true);
  }
  DrawToggle(g, 736, 779, "LAUTHEITSABGLEICH", engine.matching, [this](bool on) {
    plug->Engine().matching = on;
    plug->Engine().SendGains();
  });
  const ig::IColor gainText = engine.matching ? kLightText : kDimText;
  // Both gains stay visible with matching off and are merely dimmed.
  g.DrawText(Style(kFontLabel, 19.5f, gainText, ig::EAlign::Far), FormatNumber("A %+.1f dB", engine.ReferenceGainDb()).c_str(),
             R(1080, 768, 1204, 796));
  g.DrawText(Style(kFontLabel, 19.5f, gainText, ig::EAlign::Far), FormatNumber("B %+.1f dB", engine.SourceGainDb()).c_str(),
             R(1080, 796, 1204, 824));
  g.DrawLine(Colour(36, 51, 62), X(306), Y(834), X(1204), Y(834), LineWidth(1));

  // Play and stop.
  const ig::IRECT play = R(306, 850, 384, 922), stop = R(390, 850, 468, 922);
  for (const ig::IRECT& b : {play, stop}) {
    g.FillRoundRect(kSegmentFill, b, S(6));
    g.DrawRoundRect(kFrameLine, b, S(6), LineWidth(1));
  }
  const float pcx = play.MW(), pcy = play.MH();
  if (player.PublishedPlaying()) {
    g.FillRect(sideColour, ig::IRECT(pcx - S(11), pcy - S(14), pcx - S(4), pcy + S(14)));
    g.FillRect(sideColour, ig::IRECT(pcx + S(4), pcy - S(14), pcx + S(11), pcy + S(14)));
  } else {
    g.FillTriangle(sideColour, pcx - S(10), pcy - S(15), pcx - S(10), pcy + S(15), pcx + S(15), pcy);
  }
  const ig::IGraphics* ui = GetUI();
  const float pixel = ui && ui->GetTotalScale() > 0.f ? 1.f / ui->GetTotalScale() : 1.f;
  // Equals 22 scaled units but at least one device pixel, so the stop icon cannot vanish in a tiny
  // view. A total scale of 2 makes a pixel 0.5; at scale 1 that is 44 pixels, or 22 again.
  const float square = std::max(1.f, 22.f * scale / pixel) * pixel;
  g.FillRoundRect(iconGrey, ig::IRECT(stop.MW() - square / 2, stop.MH() - square / 2, stop.MW() + square / 2,
                                      stop.MH() + square / 2),
                  S(2));
  // With live input the play, stop and loop buttons are still drawn but get no action.
  if (!live) {
    BindAction(*this, play, [this] { plug->Engine().SetPlaying(!plug->GetPlayer().PublishedPlaying()); });
    BindAction(*this, stop, [this] {
      CompareEngine& e = plug->Engine();
      e.SetPlaying(false);
      // Stop differs from pause by this jump: back to the loop start while looping, otherwise to
      // the beginning.
      e.PostSeek(e.loop ? e.loopStart : 0.0);
    });
  }

  // Loop.
  const ig::IRECT loopButton = R(474, 850, 552, 922);
  DrawButtonFrame(g, loopButton, engine.loop, WithAlpha(ThemeA(), 70));
  const ig::IColor loopIcon = engine.loop ? ThemeA() : iconGrey;
  // The arcs leave gaps of 40 degrees at the top and bottom, and the heads sit at 160 and 340, the
  // clockwise ends, where their tangent continues the arc.
  g.DrawArc(loopIcon, loopButton.MW(), loopButton.MH(), S(15), 20, 160, LineWidth(3.2f));
  g.DrawArc(loopIcon, loopButton.MW(), loopButton.MH(), S(15), 200, 340, LineWidth(3.2f));
  DrawArcArrowHead(g, loopButton.MW(), loopButton.MH(), S(15), 160, loopIcon, scale);
  DrawArcArrowHead(g, loopButton.MW(), loopButton.MH(), S(15), 340, loopIcon, scale);
  if (!live) {
    BindAction(*this, loopButton, [this] {
      CompareEngine& e = plug->Engine();
      if (e.loop) {
        // Switching off passes the old range on, so that the next click can bring it back.
        e.SetCueRange(false, e.loopStart, e.loopEnd);
        return;
      }
      double start = e.loopStart, end = e.loopEnd;
      // Without a usable range the first two cues are tried. Written as a negation, the test also
      // rejects NaN.
      if (!(start < end)) {
        start = e.cues[0];
        end = e.cues[1];
      }
      // An unset cue is -1, so cues of -1 and 20 pass the order test and are caught by start < 0.
      // The last resort is 30 s from the current position: at 5 s the loop becomes 5 to 35.
      if (start < 0.0 || !(start < end)) {
        const double rate = e.sampleRate > 0.0 ? e.sampleRate : 48000.0;
        start = std::max(0.0, double(plug->GetPlayer().PublishedTimeline()) / rate);
        end = start + 30.0;
      }
      e.SetCueRange(true, start, end);
    });
  }

  // Position and loop range.
  const ig::IRECT timeBox = R(560, 850, 774, 922);
  g.FillRoundRect(Colour(13, 21, 28), timeBox, S(6));
  g.DrawRoundRect(kFrameLine, timeBox, S(6), LineWidth(1));
  g.DrawText(Style(kFontDigits, 45, mainText, ig::EAlign::Center), FormatClock(position).c_str(), timeBox);
  g.DrawText(Style(kFontLabelBold, 19.5f, engine.loop ? ThemeA() : kLightText), engine.loop ? "LOOP AN" : "LOOP",
             R(788, 852, 938, 886));
  // The range depends on the stored ends and not on the loop being on, so a switched-off loop
  // still shows what a click would restore.
  const std::string range = engine.loopEnd > engine.loopStart
                                ? FormatClockShort(engine.loopStart) + " \u2013 " + FormatClockShort(engine.loopEnd)
                                : std::string("in Wellenform ziehen");
  DrawFittedText(g, Style(kFontLabel, 17.5f, engine.loop ? mainText : hint), range, R(788, 886, 938, 918));

  // Cues.
  g.DrawText(Style(kFontLabelBold, 24, mainText), "CUE", R(944, 850, 1006, 900));
  for (int i = 0; i < 4; ++i) {
    const ig::IRECT b = R(1004 + 51.f * float(i), 854, 1049 + 51.f * float(i), 898);
    const bool set = engine.cues[size_t(i)] >= 0.0;
    g.FillRoundRect(set ? kCueAmber : kSegmentFill, b, S(6));
    g.DrawRoundRect(set ? kCueAmber : kFrameLine, b, S(6), LineWidth(1));
    g.DrawText(set ? Style(kFontLabelBold, 24, kTextOnAmber, ig::EAlign::Center)
                   : Style(kFontLabel, 24, kLightText, ig::EAlign::Center),
               std::to_string(i + 1).c_str(), b);
    // Needs the mouse modifiers, which BindAction's callbacks do not receive. The index is
    // captured by value because the loop goes on changing i.
    AddHitRegion(b, [this, i](float, float, const ig::IMouseMod& mod) {
      CompareEngine& e = plug->Engine();
      double& cue = e.cues[size_t(i)];
      // Tested first, so a right click clears the cue whether or not Alt is held. Any negative
      // value counts as unset.
      if (mod.R) {
        cue = -1.0;
        return;
      }
      const bool liveInput = plug->LiveInput();
      // A plain click on a set cue jumps there; with Alt held it falls through and overwrites the
      // cue with the current position.
      if (!mod.A && cue >= 0.0) {
        if (liveInput)
          e.PostSeekB(cue);
        else
          e.PostSeek(cue);
        return;
      }
      const Player& p = plug->GetPlayer();
      const double rate = e.sampleRate > 0.0 ? e.sampleRate : 48000.0;
      // Takes the same position the clock shows. The lower bound matters because a negative result
      // would read as an unset cue.
      cue = std::max(0.0, double(liveInput ? p.PublishedBPosition() : p.PublishedTimeline()) / rate);
    });
  }
  g.DrawText(Style(kFontLabel, 16.5f, hint), "Klick: setzen/springen", R(944, 902, 1214, 924));
  g.DrawText(Style(kFontLabel, 16.5f, hint), "Rechtsklick: l\u00F6schen", R(944, 924, 1214, 946));
}

}  // namespace kelvara::ui
