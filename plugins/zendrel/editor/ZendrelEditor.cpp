/*
 * Gives the plug-in two callbacks: one makes the graphics at its current scale, the other loads
 * the fonts, then attaches the editor control and the corner resizer.
 */
#include "ZendrelEditor.h"

#include "EditorControl.h"
#include "Zendrel.h"
#include "kit/graphics/IGraphics.h"

namespace zendrel {

namespace ig = iplug::igraphics;

ig::IGraphics* MakeGraphics(Zendrel& plugin)
{
  return ig::MakeGraphics(plugin, Zendrel::kBaseWidth, Zendrel::kBaseHeight, 30, plugin.UiScale());
}

void LayoutEditor(ig::IGraphics* g, Zendrel& plugin)
{
  // Existing controls mean the layout is done, so a repeated call adds nothing twice.
  if (g->NControls() > 0) return;
  // A face that fails to load draws no text; the editor still works.
  g->LoadFont("Michroma", "Michroma-Regular.ttf");
  g->LoadFont("Saira", "Saira-Medium.ttf");
  g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  g->EnableMouseOver(true);
  g->SetScaleConstraints(Zendrel::kMinScale, Zendrel::kMaxScale);
  g->AttachControl(new EditorControl(g->GetBounds(), plugin));
  g->AttachCornerResizer(ig::EUIResizerMode::Scale, false, ig::IColor(10, 0, 0, 0), ig::COLOR_BLACK, ig::COLOR_BLACK,
                         20.f);
}

void InstallEditor(Zendrel& plugin)
{
  // Both lambdas hold the plug-in by reference, so it must outlive them.
  plugin.mMakeGraphicsFunc = [&plugin] { return MakeGraphics(plugin); };
  plugin.mLayoutFunc = [&plugin](ig::IGraphics* g) { LayoutEditor(g, plugin); };
}

}  // namespace zendrel
