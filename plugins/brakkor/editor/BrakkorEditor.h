#pragma once
// How the drum leveller's editor comes into being and stays current: the graphics, fonts, the one control with its
// three links to the plug-in, the corner resizer, and the idle step that keeps the view model and playhead fresh.
class Brakkor;
namespace iplug::igraphics {
class IGraphics;
}

namespace brakkor {

// The editor's level meters show nothing at or below this level.
constexpr float kMeterFloorDb = -48.0f;

iplug::igraphics::IGraphics* MakeGraphics(Brakkor& plugin);
void LayoutEditor(iplug::igraphics::IGraphics* graphics, Brakkor& plugin);
// Hands both to the kit; the plug-in's constructor calls it.
void InstallEditor(Brakkor& plugin);
// The plug-in's idle step for its editor at `now` steady-clock seconds: takes the host's playhead, rebuilds the
// snapshot when it is stale; true when the editor should redraw.
bool EditorIdle(Brakkor& plugin, double now);

}  // namespace brakkor
