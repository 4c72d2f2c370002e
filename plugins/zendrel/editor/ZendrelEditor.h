#pragma once
// How the editor comes into being: the graphics at the stored scale, the fonts, the one control and the resizer.
class Zendrel;
namespace iplug::igraphics {
class IGraphics;
}

namespace zendrel {

iplug::igraphics::IGraphics* MakeGraphics(Zendrel& plugin);
void LayoutEditor(iplug::igraphics::IGraphics* graphics, Zendrel& plugin);
// Hands both to the kit; the plug-in's constructor calls it.
void InstallEditor(Zendrel& plugin);

}  // namespace zendrel
