#pragma once
// Where every region of the drum leveller's editor lies for a window size. One layout per process: every draw and
// input event recomputes it from its own control's size before using it.
#include <array>

namespace brakkor::ui {

struct Rect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  float Right() const { return x + w; }
  float Bottom() const { return y + h; }
  bool Contains(float px, float py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

struct EditorLayout {
  float width = 0.0f, height = 0.0f;
  bool tall = false, wideHeader = false, compactTopBar = false;
  Rect frameRect, settingsButton;
  Rect focusSelector, groupSelector;
  Rect analyseButton, phaseButton, soloButton, bypassButton;
  Rect laneRect, lanePlot, overviewStrip;
  Rect levellingBarRow, levellingBarTrack;
  Rect controlPanel, detectionModeSelector, meterBlock;
  std::array<Rect, 9> controlCells{};
};

// Control shown by each of the nine cells.
inline constexpr std::array<int, 9> kCellControls = {0, 1, 11, 4, 5, 7, 9, 10, 8};

EditorLayout& SharedLayout();
// Fills the shared layout (and the lane rectangles the snapshot reads) for a window size.
const EditorLayout& ComputeEditorLayout(float width, float height);

// Control index of the cell under the point, -1 for none.
int ControlCellAt(float x, float y);
// 0..1 position of x on a control's cell slider; 0 for a control without a cell.
float ControlValueFromX(int control, float x);

}  // namespace brakkor::ui
