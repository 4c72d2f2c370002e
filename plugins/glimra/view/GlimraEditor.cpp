/*
 * Creates the editor's graphics and fills them with the fonts, one full-size view and a corner
 * grip. InstallEditor only stores two callbacks in the plug-in, so nothing is built until they are
 * called.
 */
#include "GlimraEditor.h"

#include <cstdio>

#include "AnalyzerView.h"
#include "SpectrumAnalyzer.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/ResizeGripControl.h"

namespace glimra {

namespace ig = iplug::igraphics;

namespace {
constexpr int kWidth = 1100, kHeight = 640;

// The maker's grip; a double click returns to the first size at the current scale.
class GlimraResizeGrip : public kelvara::ui::ResizeGripControl {
public:
  using ResizeGripControl::ResizeGripControl;
  void OnMouseDblClick(float x, float y, const ig::IMouseMod& mod) override
  {
    (void)x, (void)y, (void)mod;
    GetUI()->Resize(kWidth, kHeight, GetUI()->GetDrawScale());
  }
};
}  // namespace

ig::IGraphics* MakeEditorGraphics(SpectrumAnalyzer& plugin) { return ig::MakeGraphics(plugin, kWidth, kHeight, 60, 1.f); }

void LayoutEditor(ig::IGraphics* g, SpectrumAnalyzer& plugin)
{
  // Controls already exist, so this is a repeated call: control 0, the view, takes the new bounds,
  // and fonts and controls are not added twice.
  if (g->NControls() > 0) {
    g->GetControl(0)->SetTargetAndDrawRECTs(g->GetBounds());
    return;
  }
  bool fontsLoaded = true;
  // With &= each load still runs after an earlier one has failed.
  fontsLoaded &= g->LoadFont("Michroma", "Michroma-Regular.ttf");
  fontsLoaded &= g->LoadFont("Saira", "Saira-Medium.ttf");
  fontsLoaded &= g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  fontsLoaded &= g->LoadFont("PermanentMarker", "PermanentMarker-Regular.ttf");
  // Static, so the message is printed once per process, not for each editor.
  static bool told = false;
  if (!fontsLoaded && !told) {
    told = true;
    std::fputs("Glimra: UI font failed to load; labels may be missing\n", stderr);
  }
  g->EnableMouseOver(true);
  g->SetBackgroundColor(ig::IColor(255, 16, 17, 19));
  g->SetSizeConstraints(900, 2600, 540, 1600);
  // Attached first, so that it becomes control 0, which the branch above relies on.
  g->AttachControl(new AnalyzerView(g->GetBounds(), plugin));
  const ig::IRECT bounds = g->GetBounds();
  g->AttachCornerResizer(new GlimraResizeGrip(bounds, 22.f), ig::EUIResizerMode::Size, true);
}

void InstallEditor(SpectrumAnalyzer& plugin)
{
  // The callbacks hold the plug-in by reference, so it must outlive them.
  plugin.mMakeGraphicsFunc = [&plugin] { return MakeEditorGraphics(plugin); };
  plugin.mLayoutFunc = [&plugin](ig::IGraphics* g) { LayoutEditor(g, plugin); };
}

}  // namespace glimra
