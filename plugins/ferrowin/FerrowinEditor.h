#pragma once
// The editor's layout: the display control first, then the parameter controls in their page groups.
namespace iplug::igraphics {
class IGraphics;
}
class KVFerrowin;

namespace ferrowin {

void LayoutEditor(iplug::igraphics::IGraphics* g, KVFerrowin& plugin);

}  // namespace ferrowin
