/*
 * Turns a window size into the rectangles of the editor's regions, worked out as one chain: the
 * top bar is placed from the right edge leftwards, while the lane takes the height left by the
 * rows below it. The results go into a single shared layout, and the lane's rectangles are also
 * copied into a second shared one. The two lookups at the end read that shared layout, so it must
 * have been computed for the current control first.
 */
#include "EditorLayout.h"

#include <algorithm>

#include "ViewModel.h"

namespace brakkor::ui {

EditorLayout& SharedLayout()
{
  static EditorLayout layout;
  return layout;
}

const EditorLayout& ComputeEditorLayout(float width, float height)
{
  EditorLayout& l = SharedLayout();
  // A smaller window is laid out at these minimums, so its right and bottom regions fall outside
  // it; the least lane height is 440 - 138 - 104 = 198.
  const float W = std::clamp(width, 1100.0f, 4096.0f);
  const float H = std::clamp(height, 440.0f, 2400.0f);
  l.width = W;
  l.height = H;
  l.tall = H >= 540.0f;
  l.wideHeader = W >= 1360.0f;
  l.compactTopBar = W < 1240.0f;
  l.frameRect = {8, 8, W - 16, H - 16};
  l.settingsButton = {W - 50, 24, 28, 28};

  const bool c = l.compactTopBar;
  const float r0 = W - 60;
  const float bypassW = c ? 104 : 156, soloW = c ? 100 : 150, phaseW = c ? 124 : 134, analyseW = c ? 38 : 136;
  l.bypassButton = {r0 - bypassW, 23, bypassW, 30};
  l.soloButton = {l.bypassButton.x - 8 - soloW, 23, soloW, 30};
  l.phaseButton = {l.soloButton.x - 12 - phaseW, 22, phaseW, 32};
  l.analyseButton = {l.phaseButton.x - 8 - analyseW, 22, analyseW, 32};

  const float F = l.wideHeader ? 290.0f : 168.0f;
  // M is the width both selectors share, their 20 gap already taken off. At W = 1100, M is 442:
  // focus gets its minimum 225, groups the other 217.
  const float M = l.analyseButton.x - 16 - F - 20;
  const float FW = std::min(std::max(0.42f * M, 225.0f), 380.0f);
  l.focusSelector = {F, 22, FW, 32};
  l.groupSelector = {F + FW + 20, 22, std::min(M - FW, 380.0f), 32};

  // Nine cells in one row need W of at least 1513; below that they wrap into two rows of 50 with a
  // gap of 4, hence R = 104.
  const bool twoRows = (W - 388) / 9 < 125;
  const float R = twoRows ? 104.0f : 50.0f;
  const float T = H - 138 - (l.tall ? 24.0f : 0.0f) - R;
  l.laneRect = {16, 76, W - 32, T};
  l.lanePlot = {78, 114, W - 106, T - 68};
  // At zero height the strip contains no point, since Contains excludes the bottom edge.
  l.overviewStrip = {16, T + 82, W - 32, l.tall ? 18.0f : 0.0f};
  const float Y = T + 82 + (l.tall ? 24.0f : 0.0f);
  l.levellingBarRow = {16, Y, W - 32, 40};
  l.levellingBarTrack = {186, Y + 14, W - 602, 12};
  const float P = Y + 46;
  l.controlPanel = {16, P, W - 32, R};
  l.meterBlock = {W - 176, P, 160, std::min(80.0f, R)};
  l.detectionModeSelector = {W - 308, P + std::min(80.0f, R) / 2 - 16, 120, 32};

  if (!twoRows) {
    const float A = (W - 388) / 9;
    float x = 16;
    for (int i = 0; i < 9; ++i) {
      l.controlCells[size_t(i)] = {x, P, A, 50};
      x += (i == 2 || i == 7) ? A + 14 : A + 4;
    }
  } else {
    // Five cells and their gaps (three of 4, one of 14) end at W - 320, as the single row does, 12
    // before the mode selector.
    const float A = (W - 362) / 5;
    float x = 16;
    for (int i = 0; i < 5; ++i) {
      l.controlCells[size_t(i)] = {x, P, A, 50};
      x += i == 2 ? A + 14 : A + 4;
    }
    x = 16;
    for (int i = 5; i < 9; ++i) {
      l.controlCells[size_t(i)] = {x, P + 54, A, 50};
      x += i == 7 ? A + 14 : A + 4;
    }
  }

  LaneLayout& lanes = SharedLaneLayout();
  const auto copy = [](const Rect& r) { return LaneRect{r.x, r.y, r.w, r.h}; };
  lanes.lane = copy(l.laneRect);
  lanes.plot = copy(l.lanePlot);
  lanes.overview = copy(l.overviewStrip);
  lanes.barRow = copy(l.levellingBarRow);
  return l;
}

int ControlCellAt(float x, float y)
{
  const EditorLayout& l = SharedLayout();
  // Points in the gaps between cells match none.
  for (size_t i = 0; i < l.controlCells.size(); ++i)
    if (l.controlCells[i].Contains(x, y)) return kCellControls[i];
  return -1;
}

float ControlValueFromX(int control, float x)
{
  const EditorLayout& l = SharedLayout();
  for (size_t i = 0; i < kCellControls.size(); ++i) {
    if (kCellControls[i] != control) continue;
    const Rect& cell = l.controlCells[i];
    // The slider is inset 12 on both sides: a cell at x = 16, 147.6 wide, gives 0.5 at x = 89.8.
    return std::clamp((x - (cell.x + 12)) / (cell.w - 24), 0.0f, 1.0f);
  }
  return 0.0f;
}

}  // namespace brakkor::ui
