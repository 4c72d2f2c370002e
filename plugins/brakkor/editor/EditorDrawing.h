#pragma once
// The drawing routines of the drum leveller's editor: free functions that take the NanoVG context, the editor
// layout's rectangles and plain values or the snapshot. Sizes marked "design" are drawn ×1.6 with spacing ×1.3.
#include <nanovg.h>

#include <string>

#include "EditorLayout.h"
#include "ViewModel.h"

namespace brakkor::ui {

using Snapshot = ViewModel::Snapshot;

struct MeterView;
class EnvelopeLayer;
struct EnvelopeShape;

// ---- Colours and text ----------------------------------------------------------------------------------------------
NVGcolor Rgb(int r, int g, int b, int a = 255);
NVGcolor WithAlpha(NVGcolor c, float alpha);
inline const NVGcolor kCyan = {{{62 / 255.f, 232 / 255.f, 242 / 255.f, 1.f}}};
inline const NVGcolor kAmber = {{{255 / 255.f, 183 / 255.f, 74 / 255.f, 1.f}}};
inline const NVGcolor kRed = {{{255 / 255.f, 110 / 255.f, 90 / 255.f, 1.f}}};
inline const NVGcolor kYellow = {{{246 / 255.f, 214 / 255.f, 72 / 255.f, 1.f}}};
inline const NVGcolor kGreen = {{{92 / 255.f, 222 / 255.f, 120 / 255.f, 1.f}}};
NVGcolor GroupColour(int group);
const char* GroupLabel(int group);

// Text at a NanoVG size with pixel spacing; align 0 left, 1 centre, 2 right; vertically centred on y.
float Text(NVGcontext* vg, float x, float y, const std::string& text, const char* font, float size, NVGcolor colour,
           float spacing, int align);
float TextWidth(NVGcontext* vg, const std::string& text, const char* font, float size, float spacing);
float DrawSizedText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour,
                    float spacing, int align, const char* font);
float DrawGlowText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour, float blur,
                   float spacing, int align, const char* font);
float DrawFittedText(NVGcontext* vg, float x, float y, const std::string& text, float size, float maxWidth,
                     NVGcolor colour, float spacing, int align, const char* font);
float DrawStepper(NVGcontext* vg, const Rect& r, const std::string& text, NVGcolor colour);
void DrawRowSeparator(NVGcontext* vg, const Rect& r, float y);

void FillRoundRect(NVGcontext* vg, const Rect& r, float radius, NVGcolor fill);
void StrokeRoundRect(NVGcontext* vg, const Rect& r, float radius, NVGcolor stroke, float width = 1.0f);
void Line(NVGcontext* vg, float x0, float y0, float x1, float y1, NVGcolor colour, float width);

// ---- Frame, top bar and menus ------------------------------------------------------------------------------------
void DrawFrame(NVGcontext* vg);
void DrawSegmentedSelector(NVGcontext* vg, const Rect& r, const char* const* labels, int count, int selected,
                           int hovered, float size, NVGcolor accent);
float DrawGroupSelector(NVGcontext* vg, const Rect& r, int selectedGroup, int hoveredGroup, float labelSize);
void DrawAnalyseButton(NVGcontext* vg, const Rect& r, const char* label, bool hot, NVGcolor accent);
void DrawBypassButton(NVGcontext* vg, const Rect& r, const Snapshot& s, bool hot, bool chevronHot);
void DrawBypassMenu(NVGcontext* vg, const Snapshot& s, int hotRow);
int BypassMenuRowAt(float x, float y);
void DrawSoloButton(NVGcontext* vg, const Rect& r, const Snapshot& s, bool hot, bool chevronHot);
void DrawSoloMenu(NVGcontext* vg, const Snapshot& s, int hotRow);
int SoloMenuRowAt(float x, float y);
void DrawPhaseButton(NVGcontext* vg, const Rect& r, int phaseState, float progress, bool correction, bool hovered,
                     bool chevronHot, bool windowOpen);
float DrawPillButton(NVGcontext* vg, const Rect& r, const char* label, bool active, bool enabled);
void DrawSmallSwitch(NVGcontext* vg, float cx, float cy, bool on, bool enabled);
void DrawTextButton(NVGcontext* vg, const Rect& r, const char* label, bool active, NVGcolor accent, bool hovered);

struct SettingsMenuLayout {
  Rect panel, tooltipRow, manualButton, aboutButton;
};
SettingsMenuLayout ComputeSettingsMenuLayout();
void DrawSettingsButton(NVGcontext* vg, bool open, bool hovered);
void DrawSettingsMenu(NVGcontext* vg, const Snapshot& s, int hotRow);
int SettingsMenuHit(float x, float y);
bool& TooltipsEnabled();

struct PhaseWindowLayout {
  Rect window, closeBox, correctionButton, measureButton;
  float firstRowY = 0, rowHeight = 0, onColumnX = 0, spectralColumnX = 0;
};
PhaseWindowLayout ComputePhaseWindowLayout(const Snapshot& s);
void DrawPhaseWindow(NVGcontext* vg, const Snapshot& s, int hotRow);
int PhaseWindowRowAt(const Snapshot& s, float x, float y);

// ---- Lane and panels ----------------------------------------------------------------------------------------------
// What of the lane's plot is painted as one picture: the level grid, the selected hit's band, the threshold band,
// the envelope of its columns with the gradient fading to the centre, the envelope's edges along the columns above
// the edge threshold and their neighbours, the level lines' dashes (`activeLine` the one under the pointer or
// dragged) and the time ruler's strip and ticks (lit when `rulerHot`).
EnvelopeShape LaneEnvelopeShape(const Snapshot& s, int activeLine, bool rulerHot);
// What a drawing of the lane holds: all of it (its painted plot shown from the layer); the still part under the
// painted plot (the panel and the level scale), for a picture the painted plot goes over; or what lies over them.
enum class LanePart { Whole, Still, Live };
void DrawHitLane(NVGcontext* vg, const Snapshot& s, EnvelopeLayer& envelope, LanePart part, int activeLine,
                 int hoveredHit, bool rulerHot);
void DrawTrackStrip(NVGcontext* vg, const Snapshot& s);
void DrawLevellingBar(NVGcontext* vg, const Snapshot& s, bool hot, bool showValueBox);
void DrawControlCells(NVGcontext* vg, const Snapshot& s, int hoveredControl);
void DrawHitInspector(NVGcontext* vg, const Snapshot& s);
float DrawPillToggle(NVGcontext* vg, const Rect& r, const char* label, bool on, NVGcolor colour);
void DrawOverviewStrip(NVGcontext* vg, const Snapshot& s);
void DrawMeterBlock(NVGcontext* vg, float inputDb, float outputDb, bool inputClipped, bool outputClipped);
void DrawTooltip(NVGcontext* vg, const std::string& text, float anchorX, float anchorY);

// Regions the input code shares with the drawing.
Rect LevellingValueBox();
Rect& LevellingScopeBadge();
struct InspectorParts {
  Rect levelDown, levelBox, levelUp, hitBleed, hitBypass, amountBox, selectionBleed, selectionReset;
};
InspectorParts ComputeInspectorParts(const Snapshot& s);
// Hover of the multi-selection's amount box and its BLEED (1) and RESET (2) buttons, shared by all editors.
struct InspectorHover {
  bool amountBoxHot = false;
  int selectionButtonHot = 0;
};
InspectorHover& SharedInspectorHover();
// Every selected visible hit is bleed (and there is one).
bool SelectionAllBleed(const Snapshot& s);
struct StripState {
  std::vector<Rect> trackChips;
  std::vector<std::pair<Rect, int>> linkMarks;
  int draggedChip = -1, dropChip = -1, hoveredLink = -1;
};
StripState& SharedStrip();

// ---- About page --------------------------------------------------------------------------------------------------
struct AboutInfo {
  std::string versionText = "1.0.2";
  std::string buildText;
  std::string pluginFormat = "VST3";
  std::string osName = "Linux";
};
inline constexpr const char* kWebAddress = "https://kelvara-audio.com";
inline constexpr const char* kManualAddress = "https://kelvara-audio.com/brakkor/manual";
void DrawAboutPage(NVGcontext* vg, const AboutInfo& about, int hot);
int AboutPageHit(float x, float y);

}  // namespace brakkor::ui
