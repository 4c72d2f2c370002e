/*
 * Declares the view's drawing calls in glimra_draw, together with the colour helper and the three
 * fixed colours they can share. The header, menu, module and page functions take the whole view
 * state and its layout, so a frame has to build the layout from the same state it passes in. The
 * small pieces below them, such as the stepper, the switch and the segmented control, take a bare
 * rectangle and plain values instead, so they can be used wherever a caller has a rectangle.
 */
#pragma once
// The drawing functions of the view: each takes the NanoVG context, the view state and the layout computed from
// it, and changes nothing but the picture.
#include <nanovg.h>

#include "ViewLayout.h"

namespace glimra_draw {

// Maps 0..255 channels to NanoVG's 0..1 floats without clamping, so arguments have to stay in
// range: Rgb(255, 183, 74) gives 1.0, 0.718, 0.290 and alpha 1.0. The triple braces reach through
// the struct and its union to the rgba array.
constexpr NVGcolor Rgb(int r, int g, int b, int a = 255)
{
  return NVGcolor{{{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}}};
}
inline const NVGcolor kAccent = Rgb(62, 232, 242);
inline const NVGcolor kAmber = Rgb(255, 183, 74);
inline const NVGcolor kRed = Rgb(255, 90, 80);

// Text at (x, y) in a face and size, letter-spaced, 0 left / 1 centred / 2 right; returns its width.
float Text(NVGcontext* vg, float x, float y, const char* font, float size, float spacing, int align, NVGcolor colour,
           const char* text);
// The face, size and spacing have to be the ones later passed to Text, or the measured width will
// not fit the drawn text.
float TextWidth(NVGcontext* vg, const char* font, float size, float spacing, const char* text);
void FillRoundRect(NVGcontext* vg, const ViewRect& r, float radius, NVGcolor fill);
void StrokeRoundRect(NVGcontext* vg, const ViewRect& r, float radius, NVGcolor stroke, float width);
void MenuShadow(NVGcontext* vg, const ViewRect& m);

void DrawHeader(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawGearIcon(NVGcontext* vg, float cx, float cy, float size, NVGcolor colour);
void DrawFrameIconButton(NVGcontext* vg, const ViewRect& r, int icon, bool hovered, bool emphasised);
void DrawModuleFrameControls(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawModuleIcon(NVGcontext* vg, int kind, float cx, float cy, NVGcolor colour);
void DrawAddModuleButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawModulePicker(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawPresetsButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawPresetsMenu(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawAboutCard(NVGcontext* vg, const ViewState& s, const ViewLayout& l);

void DrawModulePanel(NVGcontext* vg, const ViewRect& r);
float DrawModuleTitle(NVGcontext* vg, const ViewRect& r, const char* title);
void DrawModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, int kind);
void DrawCurveButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l);

void DrawSettingsPanelHeader(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawSettingsPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawColoursPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawAudioPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawInputDeviceButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawAudioStatusBanner(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
void DrawRemoteDisplayPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l);
// texts is a bare pointer, so count is its only bound and must not exceed the strings it holds.
void DrawSegmentedControl(NVGcontext* vg, const ViewRect& r, const char* const* texts, int count, int selected,
                          int hovered, float fontSize);
void DrawStepper(NVGcontext* vg, const ViewRect& r, const char* value, int hoveredPart);
void DrawSwitch(NVGcontext* vg, const ViewRect& r, bool on, bool hovered);
void DrawPanelButton(NVGcontext* vg, const ViewRect& r, const char* text, bool hovered, bool accent);

}  // namespace glimra_draw
