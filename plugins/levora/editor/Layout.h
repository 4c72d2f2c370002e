#pragma once
// Where things sit: the master view's rectangles for a window size, the band panel's fields, the wordmark, list
// rows, the size each view asks the host for and its limits, and the zoom that a corner drag proposes.
#include <cstdint>

namespace levora::ui {

struct Rect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  // Rows of a list drawn in this rectangle when n rows are wanted.
  int ListRowCount(int n) const;
};

struct MasterLayout {
  float width = 0.0f, height = 0.0f;
  float mapTop = 256.0f, mapHeight = 0.0f, mixerTop = 0.0f, mixerHeight = 0.0f;
  Rect masterPill, modeSwitch, learnAll, stageAll, resetAll, statusStrip, trimOn, trimAmount, lufsMatch, mapFrame,
      pinkMap, mixerFrame, mixer, dcaFader, masterFader, bypassAll, gear, settingsPanel, tintSlider, back, takeOver,
      originalMatch, match;
  float faderColumn = 0.0f, buttonColumn = 0.0f;
};
MasterLayout ComputeMainLayout(float width, float height);

struct BandPanelLayout {
  Rect panel, header, cornerButton, title, headerButtonA, headerButtonB;
  Rect firstRow[4];
  Rect secondRow[2];
  Rect thirdRow[4];
  Rect boxes[3];
};
BandPanelLayout ComputePanelLayout(const Rect& panel);

enum ViewMode : int32_t { kTrackView = 0, kMasterView = 1, kEqView = 2 };

Rect TitleRect(int viewMode, float width, float height);

struct Size {
  int32_t width = 0, height = 0;
};
struct SizeRange {
  Size min, max;
};
constexpr int kTrackWidth = 380, kTrackHeight = 724;
constexpr int kEqWidth = 1040, kEqHeight = 760;
constexpr int kMasterMinWidth = 760, kMasterMinHeight = 740;
constexpr int kMasterMaxWidth = 2400, kMasterMaxHeight = 1600;

// The size a view asks for; the master view takes the stored size, at least its minimum.
Size ViewSize(int viewMode, int32_t storedMasterWidth, int32_t storedMasterHeight);
SizeRange SizeLimits(int viewMode, float uiScale);
// The zoom a corner drag proposes: the smaller of the two axes' ratios, within 1..2 in steps of 0.05.
float ProposedZoom(float startScale, float width, float height, float accumX, float accumY);

}  // namespace levora::ui
