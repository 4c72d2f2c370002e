#pragma once
// The painters of the editor: each draws one piece from the display or overlay record in design units (840 x 468,
// 330 x 96 compact). Controls call them inside a saved and restored drawing state.
#include <nanovg.h>

#include <string>
#include <vector>

#include "DisplayState.h"
#include "MainPageText.h"

namespace chronalt {

struct OverlayState;

NVGcolor ToneColour(Tone tone, int alpha = 255);

// Background layer.
void DrawEditorFrame(NVGcontext* vg, const DisplayState& d);
void DrawViewToggleIcon(NVGcontext* vg, float x, float y, float w, float h, bool inward, bool hover);
void DrawMainPage(NVGcontext* vg, const DisplayState& d);
void DrawProjectPanel(NVGcontext* vg, const DisplayState& d);
void DrawEarningsPanel(NVGcontext* vg, const DisplayState& d);
void DrawEarningsEye(NVGcontext* vg, float x, float y, float w, float h, bool open);
void DrawCompactView(NVGcontext* vg, const DisplayState& d);

// Main page buttons.
void DrawMainButton(NVGcontext* vg, float x, float y, float w, float h, bool running, bool hover, bool pressed);
void DrawSettingsButton(NVGcontext* vg, float x, float y, float w, float h, bool hover, bool pressed);

// Setting controls.
void DrawToggle(NVGcontext* vg, float x, float y, float w, float h, bool on, bool hover);
void DrawStepper(NVGcontext* vg, float x, float y, float w, float h, const std::string& text, bool minusHover,
                 bool plusHover);
void DrawSegmented(NVGcontext* vg, float x, float y, float w, float h, const std::vector<std::string>& labels,
                   int selected, int hovered);
void DrawResetButton(NVGcontext* vg, float x, float y, float w, float h, bool confirming, bool hover);

// Overlay and its pages.
void DrawOverlay(NVGcontext* vg, const OverlayState& s);
void DrawSettingsPage(NVGcontext* vg, const OverlayState& s);
void DrawLanguageSelector(NVGcontext* vg, const OverlayState& s);
void DrawLanguageList(NVGcontext* vg, const OverlayState& s);
void DrawWorkLogPage(NVGcontext* vg, const OverlayState& s);
void DrawTeamPage(NVGcontext* vg, const OverlayState& s);
void DrawAlbumPage(NVGcontext* vg, const OverlayState& s);
void DrawExportMenu(NVGcontext* vg, const OverlayState& s);

// About panel.
struct AboutData {
  std::string version = "1.3.0";
  std::string format;    // "VST3" or "CLAP"
  std::string platform = "Linux";
  std::string product = "KV Chronalt";
  std::string web = "kelvara-audio.com";
};
// The format line and the notice lines of the card, by format.
std::string AboutFormatLine(const AboutData& a);
std::vector<std::string> AboutNoticeLines(const AboutData& a);
void DrawModalBackdrop(NVGcontext* vg, float x, float y, float w, float h, bool strong);
void DrawCardHeader(NVGcontext* vg, float x, float y, float w, float h, const char* subtitle, const char* version);
void DrawAboutPanel(NVGcontext* vg, const AboutData& a, bool hover);

}  // namespace chronalt
