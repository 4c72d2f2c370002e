#pragma once
// The time tracker's editor: its graphics, its layout and the wiring between its controls and the plug-in.
#include "kit/graphics/IGraphics.h"

class Chronalt;

namespace chronalt {

iplug::igraphics::IGraphics* MakeEditorGraphics(Chronalt& plug);
// Builds the controls once per graphics context; a context that already holds controls is left alone.
void LayoutEditor(iplug::igraphics::IGraphics* g, Chronalt& plug);
// Installs the two above as the plug-in's editor.
void InstallEditor(Chronalt& plug);

}  // namespace chronalt
