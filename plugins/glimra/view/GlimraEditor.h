#pragma once
// How the analyser's editor comes into being: graphics at 1100 x 640 and 60 frames per second, the fonts, the one
// view control and the corner grip that resizes the window.
class SpectrumAnalyzer;
namespace iplug::igraphics {
class IGraphics;
}

namespace glimra {

iplug::igraphics::IGraphics* MakeEditorGraphics(SpectrumAnalyzer& plugin);
void LayoutEditor(iplug::igraphics::IGraphics* graphics, SpectrumAnalyzer& plugin);
// Hands both to the kit; the plug-in's constructor calls it.
void InstallEditor(SpectrumAnalyzer& plugin);

}  // namespace glimra
