/*
 * Turns a window size or a parent rectangle into fixed pixel positions, keeping no state between
 * calls. The controls ask for the main layout again when they draw and when they test a mouse
 * position, so both work from the same numbers. Panel fields are placed relative to the rectangle
 * passed in, so the panel can be moved as a whole. The size functions and the zoom function share
 * the scale range 1 to 2.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>

namespace levora::ui {

// Keeps 16 of the height free and lets rows shrink from 20 to 15 units before any are left out.
// With h = 216, 10 rows get 20 each and all fit; 20 rows would need 10 each, are held at 15, and
// 13 fit. The result is at least 1, even for a tiny rectangle.
int Rect::ListRowCount(int n) const
{
  const float usable = h - 16.0f;
  const float rowHeight = n > 0 ? std::clamp(usable / float(n), 15.0f, 20.0f) : 20.0f;
  return std::max(1, int(usable / rowHeight));
}

MasterLayout ComputeMainLayout(float W, float H)
{
  MasterLayout L;
  L.width = W;
  L.height = H;
  // Height beyond 844 is split between map and mixer, half each; a shortage takes 40 % from the
  // map and the rest from the mixer. H = 944 gives d = 50, map 220, mixer 398; H = 740 gives d =
  // -41, map 129, mixer 285. Either way the mixer frame ends 44 above the window's bottom.
  const float d0 = std::floor(H - 844.0f);
  const float d = d0 >= 0.0f ? std::floor(d0 * 0.5f) : std::ceil(d0 * 0.4f);
  L.mapHeight = d + 170.0f;
  L.mixerHeight = d0 + 348.0f - d;
  L.mapTop = 256.0f;
  L.mixerTop = L.mapHeight + 256.0f + 26.0f;

  L.gear = {W - 46, 22, 28, 28};
  L.masterPill = {W - 150, 22, 96, 28};
  L.modeSwitch = {W - 312, 22, 148, 28};
  L.back = {W - 448, 22, 124, 28};
  L.settingsPanel = {W - 350, 56, 330, 140};
  L.tintSlider = {W - 336, 92, 302, 26};

  const float h = W - 40.0f;
  // Four equal buttons with gaps of 9. The last one is placed from the right edge, so what floor
  // cuts off lands in the gap before it: W = 760 gives b = 173 and a last gap of 10.
  const float b = std::floor((h - 27.0f) * 0.25f);
  L.learnAll = {20, 86, b, 32};
  L.stageAll = {b + 29, 86, b, 32};
  L.resetAll = {(b + 9) * 2 + 20, 86, b, 32};
  L.originalMatch = {W - 20 - b, 86, b, 32};

  L.statusStrip = {20, 130, h, 62};
  L.trimOn = {20, 220, 104, 28};
  L.trimAmount = {130, 220, 200, 28};
  L.lufsMatch = {340, 220, 132, 28};

  L.mapFrame = {20, 256, h, L.mapHeight};
  L.pinkMap = {26, 262, W - 52, L.mapHeight - 12};
  L.mixerFrame = {20, L.mixerTop, h, L.mixerHeight};
  L.mixer = {24, L.mixerTop + 6, W - 240, L.mixerHeight - 10};

  L.faderColumn = W - 120;
  L.buttonColumn = W - 208;
  L.masterFader = {W - 100, L.mixerTop + 92, 56, L.mixerHeight - 184};
  L.dcaFader = {W - 194, L.mixerTop + 92, 56, L.mixerHeight - 184};
  L.bypassAll = {W - 209, L.mixerTop + 68, 86, 20};
  L.match = {W - 211, L.mixerTop + 44, 84, 20};
  L.takeOver = {W - 114, L.mixerTop + 44, 84, 20};
  return L;
}

BandPanelLayout ComputePanelLayout(const Rect& P)
{
  BandPanelLayout L;
  const float x = P.x, y = P.y, w = P.w;
  const float t = (w - 28.0f) * 0.25f;
  L.panel = P;
  L.header = {x, y, w, 30};
  L.cornerButton = {x + 6, y + 5, 20, 20};
  L.headerButtonB = {x + w - 28, y + 4, 22, 22};
  L.headerButtonA = {x + w - 58, y + 4, 26, 22};
  L.title = {x + 54, y + 4, w - 118, 22};
  for (int i = 0; i < 4; ++i) {
    L.firstRow[i] = {x + 14 + float(i) * t, y + 36, t - 6, 42};
    L.thirdRow[i] = {x + 14 + float(i) * t, y + 114, t - 6, 42};
  }
  L.secondRow[0] = {x + 14, y + 84, 110, 24};
  L.secondRow[1] = {x + 14 + 2 * t, y + 82, 2 * t - 6, 28};
  // Each box lies inside cells 1 to 3 of the third row, starting 40 in and ending at the cell's
  // right edge.
  for (int i = 0; i < 3; ++i) L.boxes[i] = {x + 14 + float(i + 1) * t + 40, y + 133, t - 46, 18};
  return L;
}

Rect TitleRect(int viewMode, float w, float h)
{
  const float half = std::floor(w / 2.0f);
  switch (viewMode) {
    case kTrackView: return {half - 80, h - 42, 160, 28};
    case kMasterView: return {w - 360, h - 33, 150, 22};
    case kEqView: return {half - 90, h - 33, 180, 22};
    default: return {half - 80, h - 36, 160, 28};
  }
}

Size ViewSize(int viewMode, int32_t storedMasterWidth, int32_t storedMasterHeight)
{
  switch (viewMode) {
    case kMasterView:
      return {std::max(kMasterMinWidth, storedMasterWidth), std::max(kMasterMinHeight, storedMasterHeight)};
    case kEqView: return {kEqWidth, kEqHeight};
    default: return {kTrackWidth, kTrackHeight};
  }
}

SizeRange SizeLimits(int viewMode, float uiScale)
{
  switch (viewMode) {
    case kMasterView: return {{kMasterMinWidth, kMasterMinHeight}, {kMasterMaxWidth, kMasterMaxHeight}};
    case kEqView: return {{kEqWidth, kEqHeight}, {kEqWidth, kEqHeight}};
    default: {
      // Clamp would let a NaN through, hence the finite test. At 1.5 the track view may range from
      // 380 x 724 to 570 x 1086; at 1 it is fixed.
      const float s = std::isfinite(uiScale) ? std::clamp(uiScale, 1.0f, 2.0f) : 1.0f;
      const int w = int(std::lround(kTrackWidth * s)), h = int(std::lround(kTrackHeight * s));
      return {{std::min(kTrackWidth, w), std::min(kTrackHeight, h)}, {std::max(kTrackWidth, w), std::max(kTrackHeight, h)}};
    }
  }
}

float ProposedZoom(float startScale, float width, float height, float accumX, float accumY)
{
  const float W = std::max(width, 1.0f), H = std::max(height, 1.0f);
  // The accumulated drag is added to the scaled size, so it has to be in scaled pixels. From scale
  // 1 at 380 x 724, a drag of 76 by 100 gives 1.2 and 1.138; the smaller is rounded to 1.15.
  float s = std::min((startScale * W + accumX) / W, (startScale * H + accumY) / H);
  if (!std::isfinite(s)) s = 1.0f;
  s = std::clamp(s, 1.0f, 2.0f);
  return std::round(s * 20.0f) / 20.0f;
}

}  // namespace levora::ui
