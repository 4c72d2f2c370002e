#pragma once
// The full-window control that draws the frame, the header with the link status, the footer and the page of the
// current mode from a snapshot of the instance; the parameter controls sit on top of it.
#include <nanovg.h>

#include "DisplayState.h"
#include "kit/graphics/IControl.h"

namespace ferrowin {

class DisplayControl : public iplug::igraphics::IControl {
public:
  DisplayControl();

  void Draw(iplug::igraphics::IGraphics& g) override;

  const DisplayState& State() const { return state; }
  void SetState(const DisplayState& s) { state = s; }

private:
  DisplayState state;
};

// Painters, all rectangles x, y, width, height.
void DrawFrame(NVGcontext* vg, const DisplayState& d);
void DrawSenderPage(NVGcontext* vg, const DisplayState& d);
void DrawReceiverPage(NVGcontext* vg, const DisplayState& d);
void DrawReceiverSettings(NVGcontext* vg, const DisplayState& d);
void DrawLoudnessReadout(NVGcontext* vg, float x, float y, const char* label, double value, NVGcolor colour,
                         float size, bool glow);
void DrawCorrectionBar(NVGcontext* vg, float x, float y, float w, float h, double gainDb, double rangeDb, bool active);
void DrawColumnDividers(NVGcontext* vg, float top, float height);

}  // namespace ferrowin
