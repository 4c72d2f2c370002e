#pragma once
// The drawing of the large EQ view: its page, the graph with band shapes and markers, the value bubble and the band
// panel. The small preview draws the same graph without the editing marks.
#include <string>

#include <nanovg.h>

#include "EqGraphPicture.h"
#include "Layout.h"
#include "ViewModel.h"

namespace levora::ui {

// Everything the band panel shows of one point.
struct EqBandView {
  eq::Band band;
  int32_t index = -1;  // the band inside its EQ, -1 when the point does not exist
  bool otherTrack = false;
  std::string ownerName, sourceName;
  Rgba ownerColour, sourceColour;
  float thresholdInEffect = 0.0f, releaseInEffect = 0.0f, currentChange = 0.0f;
  bool listened = false;
};
EqBandView MakeBandView(const ViewModel& vm, int point);

void DrawEqPage(NVGcontext* vg, const ViewModel& vm, const std::string& version);
// The button that returns from the EQ view to the track page.
void DrawShrinkButton(NVGcontext* vg, const Rect& r, bool hovered);
void DrawEqGraph(NVGcontext* vg, const Rect& rect, const ViewModel& vm, bool full, int selected, int hovered);
void DrawEqGraph(NVGcontext* vg, const EqGraphPicture& picture, const ViewModel& vm, int selected, int hovered);
// The bubble over the hovered or dragged point: frequency with gain or Q, or the range while it is edited.
std::string EqBubbleText(const eq::Band& band, bool rangeEdit);
Rect EqBubbleRect(NVGcontext* vg, const EqGraphFrame& frame, const eq::Band& band, bool rangeEdit);
void DrawEqBandBubble(NVGcontext* vg, const EqGraphFrame& frame, const eq::Band& band, bool rangeEdit);
// The card of the selected point; hovered is a panel item, (mx, my) the point it points to.
void DrawEqBandPanel(NVGcontext* vg, const Rect& panel, const EqBandView& view, int hovered, float mx, float my);

}  // namespace levora::ui
