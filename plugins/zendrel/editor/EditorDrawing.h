#pragma once
// The drawers of the main view. They keep no state: each frame paints from its snapshot.
#include <nanovg.h>

#include <string>

#include "EditorRegions.h"
#include "EditorSnapshot.h"

namespace zendrel {

// Frame: background, card, header band or rule, title, group pill, footer with logo, version and maker, grip.
void DrawFrame(NVGcontext* vg, const EditorSnapshot& snapshot);
// Three lamps, red to green (horizontal) or green to red from the top (vertical); activeIndex outside 0..2 lights none.
void DrawQualityLamp(NVGcontext* vg, float cx, float cy, float dotRadius, bool vertical, int activeIndex);
void DrawMainView(NVGcontext* vg, const EditorSnapshot& snapshot, const EditorHit& hover, float scroll,
                  EditorRegions& regions);

// Left-hand panels and their texts.
struct AlignButtonTexts {
  const char* label = "ALIGN";
  float size = 19.0f;
  std::string sub;
  bool amber = false;  // listening; otherwise the accent colour
};
AlignButtonTexts MakeAlignButtonTexts(const EditorSnapshot& snapshot);
// The own track's applied delay in the unit shown, its unit caption and the line in the other unit with distance.
struct DelayTexts {
  std::string value, unit, second;
};
DelayTexts MakeDelayTexts(const EditorSnapshot& snapshot);

void DrawAlignButton(NVGcontext* vg, const EditorSnapshot& snapshot, bool hover);
void DrawTrackStatus(NVGcontext* vg, const EditorSnapshot& snapshot);
void DrawAlignToggle(NVGcontext* vg, float x, float y, float w, float h, const char* text, bool on, bool hover);
void DrawSpectralToggle(NVGcontext* vg, float x, float y, float w, float h, const char* text, bool on, bool hover);
void DrawTrimKnob(NVGcontext* vg, float cx, float cy, float radius, float position, const char* valueText,
                  const char* unitText, const char* label, bool hover);
void DrawPolarityButton(NVGcontext* vg, float cx, float cy, float radius, bool on, bool hover);

// The group a track of this instance belongs to: the last group listing a member with isOwn; null when none.
const TrackGroup* OwnGroup(const EditorSnapshot& snapshot);

// The track table; rebuilds the click regions and the content height.
void DrawTrackTable(NVGcontext* vg, const EditorSnapshot& snapshot, float scroll, const EditorHit& hover,
                    EditorRegions& regions);

}  // namespace zendrel
