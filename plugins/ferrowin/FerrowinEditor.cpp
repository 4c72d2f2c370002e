/*
 * Builds the editor once: fonts, then the display, then the controls bound to the plug-in's
 * parameters. The group names given here are the ones KVFerrowin::UpdatePages hides and shows, so
 * the two must agree.
 */
#include "FerrowinEditor.h"

#include "Controls.h"
#include "DisplayControl.h"
#include "KVFerrowin.h"
#include "StatusTexts.h"
#include "kit/graphics/IGraphics.h"

namespace ferrowin {

void LayoutEditor(iplug::igraphics::IGraphics* g, KVFerrowin& plugin)
{
  if (g->NControls() > 0) return;
  g->LoadFont("Michroma", "Michroma-Regular.ttf");
  g->LoadFont("Saira", "Saira-Medium.ttf");
  g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  g->EnableMouseOver(true);

  auto* display = new DisplayControl();
  // OnIdle and UpdatePages fetch the display with GetControl(0), so it has to be the first control
  // attached.
  g->AttachControl(display, 0);
  display->SetState(plugin.MakeDisplayState(NowMs()));

  g->AttachControl(new SegmentedControl(40.f, 98.f, 300.f, 46.f, KVFerrowin::kMode, {"SEND", "RECEIVE"}, 19.f, true));
  g->AttachControl(
      new StepperControl(360.f, 98.f, 160.f, 46.f, KVFerrowin::kLinkChannel, LinkChannelStep, LinkChannelDisplay));
  g->AttachControl(new ToggleControl(KVFerrowin::kMatch), iplug::igraphics::kNoTag, "rxmain");
  // Both callbacks keep a reference to the plug-in, which must outlive this control; the open flag
  // lives there, not in a parameter.
  g->AttachControl(new GearControl(
      480.f, 168.f, 32.f, 32.f, [&plugin] { plugin.ToggleSettings(); }, [&plugin] { return plugin.SettingsOpen(); }));
  g->AttachControl(new ChainButtonControl(KVFerrowin::kChain), iplug::igraphics::kNoTag, "rx");
  g->AttachControl(new SegmentedControl(62.f, 226.f, 436.f, 40.f, KVFerrowin::kMeasure,
                                        {"MOMENTARY", "SHORT-TERM", "INTEGRATED"}, 14.f, false),
                   iplug::igraphics::kNoTag, "settings");
  g->AttachControl(new StepperControl(62.f, 318.f, 208.f, 40.f, KVFerrowin::kResponse, ResponseStep, ResponseText),
                   iplug::igraphics::kNoTag, "settings");
  g->AttachControl(new StepperControl(290.f, 318.f, 208.f, 40.f, KVFerrowin::kRange, RangeStep, RangeDisplay),
                   iplug::igraphics::kNoTag, "settings");
  // Comes last, so that the groups it hides already have their controls.
  plugin.UpdatePages(g);
}

}  // namespace ferrowin
