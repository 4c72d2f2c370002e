#pragma once
// Faces of the system for characters the editors' own faces lack: a track name, a note or a typed name in a script
// the product's face does not cover is drawn with a system face that has it (which face draws which run: TextRuns.h).
// Deliverables carry only their own faces, so Latin texts draw exactly as before.
#include <nanovg.h>

namespace iplug::igraphics {

// Gives the context's face a fallback that has the character: a system face this context loaded already for
// another, else the one fontconfig finds (platform/SystemFonts), read once per process and shared by every context.
// Nothing when no installed face has it. On the thread that draws the context.
void AddFallbackFace(NVGcontext* vg, int font, unsigned codepoint);

}  // namespace iplug::igraphics
