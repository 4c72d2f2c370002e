#pragma once
// The comparison editor's drawing: free functions on the NanoVG context in the 1000 x 760 design space, each
// reading only the view state (or plain values). Text is vertically centred on the y it is given.
#include <nanovg.h>

#include <functional>
#include <string>

#include "Geometry.h"
#include "ViewState.h"

namespace pc {

// ---- Palette by role -------------------------------------------------------------------------------------------------
NVGcolor Rgba(int r, int g, int b, int a = 255);
NVGcolor Accent(int alpha = 255);     // listening, selected, active, focus
NVGcolor Warning(int alpha = 255);    // bypass, match value, status messages, format tags
NVGcolor Alert();                     // missing plug-in, match at its limit
NVGcolor TextOnAccent();
NVGcolor BrightText();
NVGcolor PrimaryText();
NVGcolor SecondaryText();
NVGcolor MutedText();
NVGcolor DimText();

extern const char* const kFontTitle;    // "Michroma"
extern const char* const kFontLabel;    // "Saira"
extern const char* const kFontNumber;   // "Rajdhani"

// Every text as it is drawn, for tests that read the picture back as words; none by default.
struct DrawnText {
  std::string text;
  float x = 0, y = 0;  // the anchor: left, centre or right end by align, and the centre line
  const char* font = "";
  float size = 0;
  NVGcolor colour{};
  int align = 0;
};
void SetDrawnTextObserver(std::function<void(const DrawnText&)> observer);

// ---- Text -------------------------------------------------------------------------------------------------------------
// align 0 left, 1 centre, 2 right; spacing 0 draws the text whole, otherwise one character at a time.
float Text(NVGcontext* vg, float x, float y, const std::string& text, const char* font, float size, NVGcolor colour,
           float spacing = 0, int align = 0);
float TextWidth(NVGcontext* vg, const std::string& text, const char* font, float size, float spacing = 0);
float DrawFittedText(NVGcontext* vg, float x, float y, const std::string& text, float startSize, float maxWidth,
                     NVGcolor colour, float startSpacing, int align, const char* font);
// Whole when it fits, else cut at a character boundary with "…"; nothing when not even that fits.
void DrawTruncatedText(NVGcontext* vg, float x, float y, float maxWidth, const std::string& text, float size,
                       NVGcolor colour);
float DrawParagraph(NVGcontext* vg, float x, float y, float width, const std::string& text, float size,
                    NVGcolor colour, float lineHeight);
float DrawLink(NVGcontext* vg, float x, float y, const std::string& text, bool hovered, float size);

// ---- Controls ---------------------------------------------------------------------------------------------------------
void FillRounded(NVGcontext* vg, const Rect& r, float radius, NVGcolor fill);
void StrokeRounded(NVGcontext* vg, const Rect& r, float radius, NVGcolor stroke, float width = 1);
void DrawButton(NVGcontext* vg, const Rect& r, bool active, bool hovered, float radius);
void DrawSegmentedControl(NVGcontext* vg, const Rect& r, const char* const* labels, int count, int selected,
                          int hovered, float size, float spacing);
void DrawStepper(NVGcontext* vg, const Rect& r, const std::string& value, bool minusHovered, bool plusHovered,
                 float size);
void DrawValueBar(NVGcontext* vg, const Rect& r, const char* label, const std::string& value, float from, float to,
                  bool bright, bool enabled, bool hovered, float labelSize);
void DrawScrollBar(NVGcontext* vg, const Rect& list, int first, int visible, int total);

// ---- The ground -------------------------------------------------------------------------------------------------------
// What only the page shown changes: the background, the main panel and the page's panels (the rack's column panels,
// the listening columns' bodies, or the settings and browser pages' panel with its outline). A frame keeps it as its
// backdrop and draws the rest over it, so a read-out that changes redraws over one picture instead of the layers
// of gradients and shadows beneath it. The panels lie apart from the header's controls, so drawing them first
// changes no pixel.
enum class Ground : int32_t { Rack, ListeningColumns, Page };
Ground GroundOf(const ViewState& view);
void DrawGround(NVGcontext* vg, Ground ground);

// ---- Panels (over the ground) ---------------------------------------------------------------------------------------
void DrawHeader(NVGcontext* vg, const ViewState& view);
void DrawStatusBar(NVGcontext* vg, const ViewState& view);
void DrawChainColumn(NVGcontext* vg, const ViewState& view, int chain);
void DrawListeningColumn(NVGcontext* vg, const ViewState& view, int position);
void DrawPluginBrowser(NVGcontext* vg, const ViewState& view);
void DrawSettingsPage(NVGcontext* vg, const ViewState& view);
void DrawCardHeader(NVGcontext* vg, const Rect& card);
void DrawAboutPage(NVGcontext* vg, const ViewState& view);
// The dragged slot's name under the pointer.
void DrawDragGhost(NVGcontext* vg, const ViewState& view, float x, float y);

}  // namespace pc
