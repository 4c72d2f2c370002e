#pragma once
// The drawing bodies of the editor's pages and controls, on the kit's NanoVG context, in editor units.
#include <functional>
#include <string>
#include <vector>

#include <nanovg.h>

#include "Layout.h"
#include "ViewModel.h"

namespace levora::ui {

NVGcolor Rgb(int r, int g, int b, int a = 255);
inline const NVGcolor kCyan() { return Rgb(62, 232, 242); }
inline const NVGcolor kAmber() { return Rgb(255, 183, 74); }

// ---- text ----
// Tests see every text drawn through these helpers with the point it was drawn at.
using TextProbe = std::function<void(const std::string& text, float x, float y)>;
void SetTextProbe(TextProbe probe);
void SetFont(NVGcontext* vg, const char* font, float size);
float TextWidth(NVGcontext* vg, const std::string& text, float size, float spacing, const char* font);
float DrawSpacedText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour,
                     float spacing, int align, const char* font);
// Shrinks to 80 % of the size, then cuts whole characters and ends with "..".
void DrawFittedText(NVGcontext* vg, float x, float y, const std::string& text, float size, float maxWidth,
                    NVGcolor colour, float spacing, int align, const char* font);
// The text that DrawFittedText shows at the size it reaches.
std::string FitText(NVGcontext* vg, const std::string& text, float& size, float maxWidth, float spacing, const char* font);
int DrawWrappedText(NVGcontext* vg, const Rect& rect, const std::string& text, float size, NVGcolor colour,
                    int maxLines, float lineHeight);
float TextBoxHeight(NVGcontext* vg, float width, const std::string& text, float size, float lineHeight);
float DrawSectionTitle(NVGcontext* vg, float x, float y, const std::string& text, int align);

// ---- primitives ----
void DrawDivider(NVGcontext* vg, float x, float y, float height, float alpha);
void DrawPanelFrame(NVGcontext* vg, const Rect& r);
void DrawChevron(NVGcontext* vg, float x, float y, bool up, NVGcolor colour);
void DrawCornerGrip(NVGcontext* vg, float width, float height);
// state 1 grey dot, 2 red glowing dot.
void DrawStatusLabel(NVGcontext* vg, const Rect& r, const std::string& text, NVGcolor colour, int state);
void DrawButton(NVGcontext* vg, const Rect& r, const std::string& label, bool hovered, bool active, int style,
                bool danger, bool enabled, const std::string& sizingText);
void DrawSmallButton(NVGcontext* vg, const Rect& r, const std::string& label, bool active, bool hovered, bool pressed,
                     int style, bool enabled, int dot);
// A curved arrow turning left (undo) or right (redo).
void DrawUndoArrow(NVGcontext* vg, const Rect& r, bool redo, NVGcolor colour);
void DrawGear(NVGcontext* vg, float cx, float cy, NVGcolor colour);
void DrawPill(NVGcontext* vg, const Rect& r, const std::string& label, bool on, bool hovered, bool enabled);
// The master page's LUFS MATCH / ORIGINAL switch: two label lines, the value only while on.
void DrawOriginalMatchToggle(NVGcontext* vg, const Rect& r, bool on, const std::string& valueText, bool hovered);
// The fold section's card; title is "TARGET LOUDNESS" or "TARGET PEAK" with the group note.
void DrawFoldPanel(NVGcontext* vg, const Rect& r, const std::string& title);
void DrawSettingsCard(NVGcontext* vg, const Rect& r);

// ---- pages ----
struct FrameTitle {
  std::string title;
  int32_t colour = 0;
  float tint = 0.5f;
  float maxTitleWidth = 0.0f;
};
void DrawEditorFrame(NVGcontext* vg, float width, float height, const std::string& version, bool compact,
                     bool centredFooter, const FrameTitle* title);
NVGcolor DrawTrackColourBand(NVGcontext* vg, float width, float bandBottom, int32_t colour, float tint);
void DrawTrackPage(NVGcontext* vg, const ViewModel& vm, const std::string& version, float pendingZoom);
void DrawMasterPage(NVGcontext* vg, const MasterLayout& L, const ViewModel& vm, const std::string& version);

// ---- controls ----
// A vertical fader with its meter; compact on the master page.
void DrawFader(NVGcontext* vg, const Rect& r, float value, float minValue, float maxValue, bool highlight,
               const MeterHold* meter, bool compact);
void DrawBarSlider(NVGcontext* vg, const Rect& r, float normalized, const std::string& text, bool hovered,
                   bool enabled, bool lineLook);
void DrawMixerStrips(NVGcontext* vg, const Rect& area, const std::vector<StripRecord>& strips, float scroll,
                     int faderHover, int nameHover);
void DrawSessionList(NVGcontext* vg, const Rect& r, const ViewModel& vm, int firstRow);
// A thin vertical scroll bar; nothing when every row is visible.
void DrawListScrollbar(NVGcontext* vg, const Rect& r, int firstRow, int visibleRows, int totalRows);
void DrawPinkMap(NVGcontext* vg, const Rect& r, const ViewModel& vm, int firstRow);
void DrawOverlapPopup(NVGcontext* vg, const Rect& box, const OverlapInfo& info);
void DrawNotice(NVGcontext* vg, const Rect& box, const std::string& text);
void DrawViewTabs(NVGcontext* vg, float x, float y, int selected, int hovered, const std::string& note);
void DrawModeSwitch(NVGcontext* vg, const Rect& r, int mode, int hovered);
// The PHASE tab: the microphone pair of the viewed track and the phase LEARN button (nothing while phaseState is 0).
void DrawMicPairPanel(NVGcontext* vg, const Rect& r, const ViewModel& vm);
void DrawPhaseLearnButton(NVGcontext* vg, const Rect& r, const ViewModel& vm, bool hovered);
struct AboutTexts {
  std::string version, build, address;
  std::vector<std::string> lines;  // format line, rights line and the format's notices
};
Rect AboutCard(float width, float height);
// Where the web address is drawn; a click there opens it.
Rect AboutLinkRect(float width, float height);
void DrawAboutPage(NVGcontext* vg, float width, float height, const AboutTexts& texts);

}  // namespace levora::ui
