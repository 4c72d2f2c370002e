/*
 * Builds the editor, paints its fixed background and arranges the delay boxes for the link mode.
 * LayoutStiltorEditor loads the fonts, attaches the controls with callbacks into the plug-in, and
 * finishes with RelayoutStiltorEditor. That function is also run after later parameter changes; it
 * finds the movable controls by tag and either shows one centred pair or two stacked ones.
 * Coordinates are in unscaled layout units.
 */
#include "StiltorEditor.h"

#include <algorithm>

#include "BackgroundControl.h"
#include "DelayControl.h"
#include "DelayRange.h"
#include "EditorStyle.h"
#include "PresetControl.h"
#include "SegmentedControl.h"
#include "Stiltor.h"
#include "ToggleControls.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara {

using namespace iplug::igraphics;

namespace {

// Holds a position and size, unlike the IRECT constants below, which give left, top, right and
// bottom edges.
struct Box {
  float x, y, w, h;
};

// A delay box and its polarity toggle share top and height, with 8 units between them (404 to
// 412), so the two sets of constants have to change together.
constexpr Box kLinkedBox{52.f, 184.f, 352.f, 40.f};
constexpr Box kUpperBox{52.f, 152.f, 352.f, 34.f};
constexpr Box kLowerBox{52.f, 210.f, 352.f, 34.f};
const IRECT kLinkedPhase(412.f, 184.f, 448.f, 224.f);
const IRECT kUpperPhase(412.f, 152.f, 448.f, 186.f);
const IRECT kLowerPhase(412.f, 210.f, 448.f, 244.f);

// Moving a control also clears its hover state, so it is moved only when its place changes.
void Place(DelayControl& control, const Box& b)
{
  if (!(control.Box() == IRECT::MakeXYWH(b.x, b.y, b.w, b.h))) control.SetBox(b.x, b.y, b.w, b.h);
}

void Place(IControl& control, const IRECT& r)
{
  if (!(control.GetRECT() == r)) control.SetTargetAndDrawRECTs(r);
}

// Adding 0.5 rounds a positive size to the nearest pixel: 366 at 0.75 is 274.5 and becomes 275.
int ScaledSize(int size, float scale) { return int(float(size) * scale + 0.5f); }

}  // namespace

const char* DelayLabel(int linkMode, bool right)
{
  switch (linkMode) {
    case kModeLeftRight: return right ? "RIGHT" : "LEFT";
    case kModeMidSide: return right ? "SIDE" : "MID";
    // Linked mode has one box, so the label is the same for either side.
    default: return "TRACK DELAY";
  }
}

std::string FooterText(double sampleRate)
{
  // The latency is calculated from the given rate, not read from the plug-in's stored value.
  return kelvara::ui::FormatC("%.1f kHz  |  LATENCY %d SMP", sampleRate / 1000.0, LatencyForSampleRate(sampleRate));
}

void DrawBackground(NVGcontext* vg, double sampleRate, bool bypassed)
{
  ui::FillRect(vg, 0.f, 0.f, float(kStiltorEditorWidth), float(kStiltorEditorHeight), style::NvgRgba(17, 19, 23));

  nvgBeginPath(vg);
  // The shadow is painted before the card and set 6 units lower; its rectangle is larger than the
  // card so that the soft edge has room to fade.
  nvgRect(vg, -4.f, 6.f, 508.f, 364.f);
  nvgFillPaint(vg, nvgBoxGradient(vg, 16.f, 22.f, 468.f, 334.f, 10.f, 22.f, style::NvgRgba(0, 0, 0, 150),
                                  style::NvgRgba(0, 0, 0, 0)));
  nvgFill(vg);

  nvgBeginPath(vg);
  nvgRoundedRect(vg, 16.f, 16.f, 468.f, 334.f, 10.f);
  // The gradient runs from 16 to 350, exactly the card's top and bottom edges.
  nvgFillPaint(vg, nvgLinearGradient(vg, 0.f, 16.f, 0.f, 350.f, style::NvgRgba(45, 47, 51), style::NvgRgba(35, 37, 40)));
  nvgFill(vg);
  style::StrokeRoundedRect(vg, 16.f, 16.f, 468.f, 334.f, 10.f, 1.f, style::NvgRgba(62, 65, 70));

  ui::DrawLogoBars(vg, 34.f, 44.f, 20.f, style::TextBright(), style::Amber());

  style::TextStyle(vg, style::kFontTitle, 15.f, style::TextBright());
  const float kvStart = 70.6875f;
  const float kvWidth = ui::DrawLetterSpacedText(vg, kvStart, 45.f, "KV", 2.f, 0);
  // Changes only the colour; face and size carry over from the TextStyle call above.
  nvgFillColor(vg, style::TextNormal());
  // Starts 9 units after the measured width of "KV", so the gap holds whatever the font's metrics
  // are.
  ui::DrawLetterSpacedText(vg, kvStart + kvWidth + 9.f, 45.f, "STILTOR", 2.f, 0);

  ui::DrawGlowDot(vg, 461.f, 45.f, 4.f, bypassed ? style::Amber() : style::Cyan(), true);

  style::TextStyle(vg, style::kFontLabel, 11.f, style::TextDim());
  ui::DrawLetterSpacedText(vg, 36.f, 69.f, "MODE", 2.2f, 0);
  ui::DrawLetterSpacedText(vg, 312.f, 69.f, "UNIT", 2.2f, 0);

  ui::DrawPanel(vg, 34.f, 128.f, 432.f, 128.f);

  ui::DrawEtchedLine(vg, 17.f, 483.f, 320.f);

  style::TextStyle(vg, style::kFontLabel, 10.5f, style::TextDim());
  ui::DrawLetterSpacedText(vg, 34.f, 334.5f, FooterText(sampleRate).c_str(), 1.4f, 0);

  style::TextStyle(vg, style::kFontTitle, 9.5f, style::TextNormal());
  ui::DrawLetterSpacedText(vg, 466.f, 335.f, "KELVARA AUDIO", 2.f, 2);
}

void LayoutStiltorEditor(Stiltor& plugin, IGraphics* graphics)
{
  // A second call would otherwise attach a duplicate set of controls.
  if (!graphics || graphics->NControls() > 0) return;
  IGraphics& g = *graphics;
  g.LoadFont(style::kFontTitle, "Michroma-Regular.ttf");
  g.LoadFont(style::kFontLabel, "Saira-Medium.ttf");
  g.LoadFont(style::kFontValue, "Rajdhani-SemiBold.ttf");
  g.EnableMouseOver(true);

  // The callbacks below keep this bare pointer, so the plug-in must outlive the controls.
  Stiltor* p = &plugin;
  // A floor of 1.0 keeps zero or negative rates away from the drawing code and the delay boxes.
  const auto sampleRate = [p] { return std::max(p->GetSampleRate(), 1.0); };
  const auto milliseconds = [p] { return p->GetParam(kDisplayUnit)->Int() == 1; };

  // Attached first because controls are drawn in the order they are attached; the preset control
  // comes last so that its open menu covers the others.
  g.AttachControl(new BackgroundControl(g.GetBounds(), [p, sampleRate](NVGcontext* vg) {
    DrawBackground(vg, sampleRate(), p->GetParam(kBypass)->Bool());
  }));
  // The mode spans two parameters, hence no bound index but a getter and setter. The labels follow
  // the order of EStiltorLinkMode, as the segment index is passed on as the mode.
  g.AttachControl(new SegmentedControl(
      IRECT::MakeXYWH(34.f, 80.f, 262.f, 34.f), kNoParameter, {"TRACK", "L / R", "M / S"}, 14.f, style::Cyan(),
      [p] { return p->GetLinkMode(); }, [p](int mode) { p->SetLinkMode(mode); }));
  g.AttachControl(new SegmentedControl(IRECT::MakeXYWH(310.f, 80.f, 156.f, 34.f), kDisplayUnit, {"SMP", "MS"}, 14.f,
                                       style::Amber()));
  // The positions given here are provisional; the layout call at the end moves the controls to
  // suit the current mode.
  g.AttachControl(new DelayControl(kLinkedBox.x, kLinkedBox.y, kLinkedBox.w, kLinkedBox.h, kLeftDelay,
                                   {milliseconds, sampleRate, [p] { return DelayLabel(p->GetLinkMode(), false); }}),
                  kTagLeftDelay);
  g.AttachControl(new DelayControl(kLowerBox.x, kLowerBox.y, kLowerBox.w, kLowerBox.h, kRightDelay,
                                   {milliseconds, sampleRate, [p] { return DelayLabel(p->GetLinkMode(), true); }}),
                  kTagRightDelay);
  g.AttachControl(new PhaseControl(kLinkedPhase, kInvertLeft), kTagInvertLeft);
  g.AttachControl(new PhaseControl(kLowerPhase, kInvertRight), kTagInvertRight);
  g.AttachControl(new BypassControl(IRECT(228.f, 270.f, 466.f, 306.f), kBypass), kTagBypass);
  g.AttachControl(new PresetControl(g.GetBounds(), [p] { return p->CurrentPreset(); },
                                    [p](int preset) { p->ApplyPreset(preset); }));

  g.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
  g.SetScaleConstraints(kStiltorMinScale, kStiltorMaxScale);
  // The kit checks window sizes in pixels against these limits: the fixed layout needs room for every scale.
  plugin.SetEditorSizeLimits(ScaledSize(kStiltorEditorWidth, kStiltorMinScale),
                             ScaledSize(kStiltorEditorWidth, kStiltorMaxScale),
                             ScaledSize(kStiltorEditorHeight, kStiltorMinScale),
                             ScaledSize(kStiltorEditorHeight, kStiltorMaxScale));
  RelayoutStiltorEditor(plugin, g);
}

void RelayoutStiltorEditor(const Stiltor& plugin, IGraphics& g)
{
  auto* left = dynamic_cast<DelayControl*>(g.GetControlWithTag(kTagLeftDelay));
  auto* right = dynamic_cast<DelayControl*>(g.GetControlWithTag(kTagRightDelay));
  IControl* invertLeft = g.GetControlWithTag(kTagInvertLeft);
  IControl* invertRight = g.GetControlWithTag(kTagInvertRight);
  // A missing control, or a tagged one that is not a DelayControl, shows up as null, and nothing
  // is moved.
  if (!left || !right || !invertLeft || !invertRight) return;

  const bool linked = plugin.GetLinkMode() == kModeLinked;
  // When linked, the right-hand pair is only hidden and keeps its old place; it is placed again on
  // leaving that mode.
  if (linked) {
    Place(*left, kLinkedBox);
    Place(*invertLeft, kLinkedPhase);
  } else {
    Place(*left, kUpperBox);
    Place(*invertLeft, kUpperPhase);
    Place(*right, kLowerBox);
    Place(*invertRight, kLowerPhase);
  }
  right->Hide(linked);
  invertRight->Hide(linked);
  // Needed even when nothing has moved, because values, labels, the status dot or the footer may
  // have changed.
  g.SetAllControlsDirty();
}

}  // namespace kelvara
