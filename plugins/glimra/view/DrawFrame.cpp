// One whole frame of the editor: header, then the settings panel or the module frames with their controls and
// the module move feedback, then the header's buttons and menus, and the about card over everything.
#include <algorithm>
#include <cmath>

#include "AnalyzerView.h"
#include "DropTarget.h"
#include "ModuleDrawers.h"
#include "SettingsRows.h"
#include "ViewDrawing.h"
#include "shared/ui/CNumbers.h"

namespace glimra_draw {

void DrawModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l, int kind)
{
  glimra_modules::DrawModuleContent(vg, s, l, kind, ColourSettingsInstance(), glimra_modules::FrameMeters());
}

void DrawCurveButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& R = l.loudnessCurveToggle;
  // The button lies on the frame of module kind 1 and goes away with it, even if the layout still
  // holds a rectangle for the button.
  if (!R.Present() || !l.moduleFrame[1].Present()) return;
  const bool on = s.ParamInt(46) != 0, hovered = s.hoverItem == 66;
  if (on) {
    FillRoundRect(vg, R, R.h / 2, Rgb(62, 232, 242, hovered ? 50 : 30));
    StrokeRoundRect(vg, R, R.h / 2, Rgb(62, 232, 242, hovered ? 230 : 160), 1);
  } else {
    FillRoundRect(vg, R, R.h / 2, Rgb(255, 255, 255, hovered ? 16 : 7));
    StrokeRoundRect(vg, R, R.h / 2, hovered ? Rgb(62, 232, 242, 200) : Rgb(150, 153, 158, 70), 1);
  }
  Text(vg, R.x + R.w / 2, R.y + R.h / 2 + 0.5f, "Saira", 11, 2, 1,
       on ? kAccent : Rgb(190, 193, 198, hovered ? 230 : 150), "CURVE");
}

void DrawSettingsPanelHeader(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  static const char* const kTabs[8] = {"ANALYZER", "LOUDNESS",       "VU",     "LEVEL",
                                       "SCOPE",    "LOOK & COLOURS", "REMOTE", "AUDIO INPUT"};
  const ViewRect& P = l.moduleArea;
  const float y = P.y + 26;
  if (s.settingsModule >= 0) {
    std::string title = ModuleCatalogue(std::min(s.settingsModule, 9)).name;
    // Where the switch is present its SETTINGS segment already names the page, so the title leaves
    // the word out.
    if (!l.lookSwitch.Present()) title += "  SETTINGS";
    Text(vg, P.x + 27, y, "Saira", 15.5f, 3, 0, kAccent, title.c_str());
    if (l.lookSwitch.Present()) {
      const char* const texts[2] = {"SETTINGS", "COLOURS"};
      DrawSegmentedControl(vg, l.lookSwitch, texts, 2, s.coloursTab ? 1 : 0, s.hoverItem == 61 ? s.hoverPart : -1,
                           17);
    }
  }
  // This loop also runs below a module's title. Only the layout's rectangles decide whether tabs
  // appear, so it must leave them absent while a module's settings are open.
  for (int t = 0; t < 8; ++t) {
    const ViewRect& T = l.settingsTabs[t];
    if (!T.Present()) continue;
    const bool current = s.settingsTab == t, hovered = s.hoverItem == 34 && s.hoverIndex == t;
    // Text returns the drawn width, which gives the underline the length of the word. The
    // underline ends at y + 14, just above the divider at y + 14.5.
    const float w = Text(vg, T.x + 8, y, "Saira", 15.5f, 3, 0,
                         current ? kAccent : hovered ? Rgb(214, 216, 220) : Rgb(88, 91, 97), kTabs[t]);
    if (current) FillRoundRect(vg, {T.x + 8, y + 12, w, 2}, 0, kAccent);
  }
  nvgBeginPath(vg);
  nvgMoveTo(vg, P.x + 12, y + 14.5f);
  nvgLineTo(vg, P.x + P.w - 12, y + 14.5f);
  nvgStrokeColor(vg, Rgb(40, 42, 46));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  DrawPanelButton(vg, l.settingsDone, "DONE", s.hoverItem == 2, true);
}

void DrawSettingsPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  // One pair for each module number, left and right column. The number is clamped to 0..9 below,
  // so the table needs all ten entries; an empty text leaves the right column without a heading.
  static const char* const kTitles[10][2] = {
      {"ANALYSIS", "DISPLAY"}, {"TARGET", "DISPLAY"}, {"CALIBRATION", "DISPLAY"}, {"LEVEL / SURROUND", ""},
      {"DISPLAY", ""},         {"DISPLAY", ""},       {"DISPLAY", ""},           {"DISPLAY", ""},
      {"FORMAT", ""},          {"DISPLAY", ""}};
  const int m = std::clamp(s.settingsModule, 0, 9);
  Text(vg, l.gridLeftX, l.gridTitleY, "Saira", 15, 4, 0, kAccent, kTitles[m][0]);
  Text(vg, l.gridRightColumnX, l.gridTitleY, "Saira", 15, 4, 0, kAccent, kTitles[m][1]);
  nvgBeginPath(vg);
  nvgMoveTo(vg, l.gridCentreX, l.gridTitleY - 8);
  nvgLineTo(vg, l.gridCentreX, l.settingsDefaults.y - 18);
  nvgStrokeColor(vg, Rgb(42, 44, 48));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const auto& rows = SettingsRows();
  // i counts the full row table and indexes the rectangles, the label positions and hoverIndex
  // alike. Rows of other pages are therefore skipped, not removed, or hovering would light up the
  // wrong row.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!RowOnPage(s, int(i))) continue;
    const SettingsRow& row = rows[i];
    const ViewRect& R = l.settingsRowRects[i];
    const bool hovered = s.hoverItem == 5 && s.hoverIndex == int(i);
    const float mid = R.y + R.h / 2;
    // Parameter 13 is greyed unless parameter 12 is 5. This affects the label alone: the control
    // is still drawn and still reacts to hovering.
    const bool dim = row.param == 13 && s.ParamInt(12) != 5;
    Text(vg, l.settingsRowLabelX[i], mid, "Saira", 18, 0.5f, 0, dim ? Rgb(88, 91, 97) : Rgb(214, 216, 220), row.label);
    const double value = s.Param(row.param);
    switch (row.kind) {
      case kRowChoice:
        DrawSegmentedControl(vg, R, row.valueTexts.data(), int(row.valueTexts.size()), ChoiceSegmentOf(row, value),
                             hovered ? s.hoverPart : -1, 17);
        break;
      case kRowStepper:
        // A stepper takes 0 for no hovered part, while the segmented controls take -1 because 0 is
        // their first segment.
        DrawStepper(vg, R, FormatSettingValue(row, value).c_str(), hovered ? s.hoverPart : 0);
        break;
      case kRowSwitch: DrawSwitch(vg, R, value > 0.5, hovered); break;
      case kRowSlider: {
        Text(vg, R.x, mid, "Rajdhani", 16, 0.5f, 0, hovered ? kAccent : Rgb(214, 216, 220),
             FormatSettingValue(row, value).c_str());
        // The value text has the first 64 units. Taking 74 off the width leaves 10 at the right
        // end, enough for the knob's radius of 8. A row 274 wide has a track of 200, and the value
        // 25 puts the knob 50 along it, since the value is read as 0 to 100. The lower limit of 20
        // keeps the track from getting a negative width in a narrow layout.
        const float x0 = R.x + 64, W = std::max(R.w - 74, 20.0f);
        const float k = x0 + W * float(std::clamp(value / 100, 0.0, 1.0));
        FillRoundRect(vg, {x0, mid - 2, W, 4}, 2, Rgb(46, 49, 54));
        FillRoundRect(vg, {x0, mid - 2, k - x0, 4}, 2, Rgb(62, 232, 242, hovered ? 255 : 200));
        nvgBeginPath(vg);
        nvgCircle(vg, k, mid, hovered ? 8.0f : 7.0f);
        nvgFillColor(vg, Rgb(222, 226, 232));
        nvgFill(vg);
        nvgStrokeColor(vg, hovered ? kAccent : Rgb(0, 0, 0, 140));
        nvgStrokeWidth(vg, 1.5f);
        nvgStroke(vg);
        break;
      }
      default: break;
    }
  }
  const ViewRect& F = l.settingsDefaults;
  Text(vg, l.moduleArea.x + 27, F.y + F.h / 2, "Saira", 13.5f, 0.4f, 0, Rgb(88, 91, 97),
       "Use - / + or the mouse wheel. Settings are saved with the project.");
  DrawPanelButton(vg, F, "DEFAULTS", s.hoverItem == 3, false);
}

void DrawRemoteDisplayPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const RemoteDisplayAddress& r = s.remote;
  const std::string url = r.Url();
  // One condition for the whole page: the address is highlighted, the displays are counted and the
  // code is drawn only when the display is switched on, running and has a URL.
  const bool available = r.shown && r.running && !url.empty();
  const NVGcolor label = Rgb(214, 216, 220), grey = Rgb(88, 91, 97);
  Text(vg, l.gridLeftX, l.gridTitleY, "Saira", 15, 4, 0, kAccent, "REMOTE DISPLAY");
  Text(vg, l.gridRightColumnX, l.gridTitleY, "Saira", 15, 4, 0, kAccent, "SCAN WITH A PHONE OR TABLET");
  const float footerY = l.settingsDefaults.y, footerH = l.settingsDefaults.h;
  nvgBeginPath(vg);
  nvgMoveTo(vg, l.gridCentreX, l.gridTitleY - 8);
  nvgLineTo(vg, l.gridCentreX, footerY - 18);
  nvgStrokeColor(vg, Rgb(42, 44, 48));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const ViewRect& sw = l.remoteSwitch;
  Text(vg, l.gridLeftX, sw.y + sw.h / 2, "Saira", 18, 0.5f, 0, label, "Show the meters in the network");
  DrawSwitch(vg, sw, r.shown, s.hoverItem == 59);
  Text(vg, l.gridLeftX, l.gridRowY[1], "Saira", 18, 0.5f, 0, available ? label : grey, "Address");
  // The first cause that applies is shown. A display that is switched on but not running reads NOT
  // STARTED even if it has no address either, because the network matters only after the start.
  const std::string value = !r.shown ? "OFF" : !r.running ? "NOT STARTED" : r.address.empty() ? "NO NETWORK" : url;
  Text(vg, l.gridLeftX, l.gridRowY[1] + 34, "Rajdhani", 24, 1, 0, available ? kAmber : grey, value.c_str());
  if (available && !r.HostNameUrl().empty())
    Text(vg, l.gridLeftX, l.gridRowY[1] + 64, "Rajdhani", 16, 0.6f, 0, Rgb(255, 183, 74, 170),
         ("or " + r.HostNameUrl()).c_str());
  // One display uses the singular text, 0 and 2 the plural. Without a usable address the line
  // stays empty instead of claiming 0 displays.
  const std::string count =
      available ? kelvara::ui::FormatC(r.displays == 1 ? "%d display connected" : "%d displays connected", r.displays)
                : std::string();
  Text(vg, l.gridLeftX, l.gridRowY[2] + 44, "Saira", 15, 0.4f, 0, r.displays >= 1 ? kAccent : Rgb(140, 143, 149),
       count.c_str());
  if (r.shown && !r.error.empty())
    Text(vg, l.gridLeftX, l.gridRowY[2] + 44, "Saira", 15, 0.4f, 0, kRed, r.error.c_str());
  static const char* const kHints[4] = {"Open the address in a browser on any phone, tablet or",
                                        "computer in the same network. No app needed.",
                                        "Read-only: nobody can change settings from there.",
                                        "Your firewall may ask to allow incoming connections."};
  for (int i = 0; i < 4; ++i)
    Text(vg, l.gridLeftX, l.gridRowY[3] + 30 + 21 * float(i), "Saira", 14, 0.3f, 0, Rgb(140, 143, 149), kHints[i]);
  const ViewRect& q = l.qrSquare;
  const float side = std::min(q.w, q.h);
  if (available && s.qrSize > 0) {
    // The 8 extra modules are the light margin of 4 on each side that scanners need around a QR
    // code. Rounding down to whole units keeps the modules equally large: a side of 240 and a code
    // of 29 give 240 / 37, so m = 6 and the plate measures 222.
    const float m = std::floor(side / float(s.qrSize + 8));
    FillRoundRect(vg, {q.x, q.y, float(s.qrSize + 8) * m, float(s.qrSize + 8) * m}, 6, Rgb(246, 247, 248));
    nvgBeginPath(vg);
    // The modules are stored row by row, so x + y * qrSize finds one. The dark squares go into a
    // single path that is filled once, and each is 0.2 larger than its cell so that no light lines
    // show between neighbours.
    for (int y = 0; y < s.qrSize; ++y)
      for (int x = 0; x < s.qrSize; ++x)
        if (s.qrModules[size_t(x + y * s.qrSize)]) nvgRect(vg, q.x + float(x + 4) * m, q.y + float(y + 4) * m, m + 0.2f, m + 0.2f);
    nvgFillColor(vg, Rgb(12, 13, 15));
    nvgFill(vg);
  } else {
    StrokeRoundRect(vg, {q.x, q.y, side, side}, 6, Rgb(52, 54, 59), 1);
    Text(vg, q.x + 18, q.y + 30, "Saira", 13, 2, 0, grey, r.shown ? "WAITING FOR NETWORK" : "TURN ON TO SHOW THE CODE");
  }
  Text(vg, l.gridLeftX, footerY + footerH / 2, "Saira", 13.5f, 0.4f, 0, grey,
       "This setting belongs to this computer, not to the project.");
}

namespace {
// While a module moves the frame is drawn whole (the view keeps no backdrop then).
void DrawModuleMove(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& A = l.moduleArea;
  if (l.modules.size() > 1) {
    // The side strips start 30 lower and are 60 shorter than the area, so they meet the upper and
    // lower strips without covering the corners twice.
    nvgBeginPath(vg);
    nvgRect(vg, A.x, A.y, A.w, 30);
    nvgRect(vg, A.x, A.y + A.h - 30, A.w, 30);
    nvgRect(vg, A.x, A.y + 30, 30, A.h - 60);
    nvgRect(vg, A.x + A.w - 30, A.y + 30, 30, A.h - 60);
    nvgFillColor(vg, Rgb(62, 232, 242, 12));
    nvgFill(vg);
  }
  // The target is worked out from the current move position each time this is drawn, so the
  // preview follows the pointer without any stored target to keep up to date.
  const DropTarget t = FindModuleDropTarget(s, l, s.moveX, s.moveY);
  if (t.valid) {
    FillRoundRect(vg, t.preview, 10, Rgb(62, 232, 242, 40));
    StrokeRoundRect(vg, t.preview, 10, Rgb(62, 232, 242, 200), 2);
    // A caption is drawn only where the preview has room for it; a smaller preview shows just its
    // frame.
    if (!t.caption.empty() && t.preview.w > 90 && t.preview.h > 26)
      Text(vg, t.preview.x + t.preview.w / 2, t.preview.y + t.preview.h / 2, "Saira", 12, 2, 1, kAccent,
           t.caption.c_str());
  }
  const char* name = ModuleCatalogue(std::clamp(s.movingModule, 0, 9)).name;
  const float w = TextWidth(vg, "Saira", 12, 2, name);
  // The text starts at moveX + 26, which is 14 inside the pill, and the added 28 leaves the same
  // margin on the right. The offset from the move position keeps the pointer from hiding the name.
  const ViewRect pill{s.moveX + 12, s.moveY + 10, w + 28, 26};
  FillRoundRect(vg, pill, 13, Rgb(16, 52, 57, 240));
  StrokeRoundRect(vg, pill, 13, kAccent, 1);
  Text(vg, s.moveX + 26, s.moveY + 23.5f, "Saira", 12, 2, 0, kAccent, name);
}

// The modules, then what lies over and beside them. The frames' controls, the split bars and the header's buttons
// lie beside what moves in the modules: still parts; the menus lie over the modules and are drawn with what moves.
void DrawModuleArea(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  for (const ModuleRect& m : l.modules) {
    // Saving and restoring around each module keeps a clip area or transform set by one from
    // reaching the next.
    nvgSave(vg);
    DrawModule(vg, s, l, m.kind);
    nvgRestore(vg);
  }
  // The order from here on is also the stacking order: split bar and frame controls, then the
  // module being moved, then the header's buttons, and the open menus on top. Each block tests the
  // flag of its own pass, so a new block needs one of these flags too, or it is drawn in both
  // passes.
  const bool still = glimra_modules::DrawsStill(), moving = glimra_modules::DrawsMoving();
  // What lies on the modules' frames goes over them: with what moves when a module is drawn whole with it.
  const bool onFrames = glimra_modules::LayoutDrawsInTwoPasses(l, ColourSettingsInstance()) ? still : moving;
  const ViewRect& A = l.moduleArea;
  if (still && l.modules.empty()) {
    const float cx = A.x + A.w / 2, cy = A.y + A.h / 2;
    Text(vg, cx, cy - 12, "Saira", 15, 4, 1, Rgb(140, 143, 149), "NO MODULES");
    Text(vg, cx, cy + 16, "Saira", 13.5f, 0.4f, 1, Rgb(88, 91, 97), "Add one with + MODULE in the top right corner");
  }
  // The range check covers a hover index that does not fit the split bars of the current layout,
  // which would otherwise be read out of bounds.
  if (onFrames && s.hoverItem == 51 && s.hoverIndex >= 0 && size_t(s.hoverIndex) < l.splitBars.size()) {
    const SplitterBar& b = l.splitBars[size_t(s.hoverIndex)];
    const ViewRect& r = b.rect;
    // The flag does not describe the direction of the line: with vertical set, the highlight runs
    // across the width of the bar, otherwise along its height. Both are a soft band of 8 with a
    // bright line of 2 in its middle.
    if (b.vertical) {
      FillRoundRect(vg, {r.x, r.y + r.h / 2 - 4, r.w, 8}, 4, Rgb(62, 232, 242, 40));
      FillRoundRect(vg, {r.x + 2, r.y + r.h / 2 - 1, r.w - 4, 2}, 0, Rgb(62, 232, 242, 230));
    } else {
      FillRoundRect(vg, {r.x + r.w / 2 - 4, r.y, 8, r.h}, 4, Rgb(62, 232, 242, 40));
      FillRoundRect(vg, {r.x + r.w / 2 - 1, r.y + 2, 2, r.h - 4}, 0, Rgb(62, 232, 242, 230));
    }
  }
  if (onFrames) {
    // Its own drawing state: what follows is drawn in either pass and must not find it changed.
    nvgSave(vg);
    DrawCurveButton(vg, s, l);
    DrawModuleFrameControls(vg, s, l);
    nvgRestore(vg);
  }
  if (moving && s.movingModule >= 0) DrawModuleMove(vg, s, l);
  if (still) {
    DrawAddModuleButton(vg, s, l);
    DrawPresetsButton(vg, s, l);
    DrawInputDeviceButton(vg, s, l);
    DrawAudioStatusBanner(vg, s, l);
  }
  if (moving && s.addMenuOpen) DrawModulePicker(vg, s, l);
  if (moving && s.presetsMenuOpen) DrawPresetsMenu(vg, s, l);
}
}  // namespace

}  // namespace glimra_draw

void DrawAnalyzerFrame(NVGcontext* vg, const ViewState& s)
{
  using namespace glimra_draw;
  // The layout is built once from the state and handed to each drawer, so header, panel, modules
  // and menus agree on their rectangles within a frame.
  const ViewLayout l = BuildLayout(s);
  if (glimra_modules::DrawsStill()) DrawHeader(vg, s, l);
  // The branch for the open settings tests no pass flag, so panel and page are drawn in either
  // pass, unlike the header above and the about card below.
  if (s.settingsOpen) {
    DrawModulePanel(vg, l.moduleArea);
    DrawSettingsPanelHeader(vg, s, l);
    // settingsModule is -1 while the general tabs are shown. Of these, 6 and 7 have a page drawn
    // here; with another tab only the panel, its header and the three buttons below appear.
    // coloursTab counts only once a module is chosen.
    if (s.settingsModule == -1 && s.settingsTab == 6) DrawRemoteDisplayPage(vg, s, l);
    else if (s.settingsModule == -1 && s.settingsTab == 7) DrawAudioPage(vg, s, l);
    else if (s.settingsModule >= 0 && !s.coloursTab) DrawSettingsPage(vg, s, l);
    else if (s.settingsModule >= 0) DrawColoursPage(vg, s, l);
    DrawPanelButton(vg, l.manualButton, "MANUAL", s.hoverItem == 13, false);
    DrawPanelButton(vg, l.crashReportsButton, "CRASH REPORTS", s.hoverItem == 14, false);
    DrawPanelButton(vg, l.aboutButton, "ABOUT", s.hoverItem == 15, false);
  } else {
    DrawModuleArea(vg, s, l);
  }
  // Drawn last and outside the branch, so the card covers the settings panel as well as the
  // modules and their menus.
  if (s.aboutOpen && glimra_modules::DrawsMoving()) DrawAboutCard(vg, s, l);
}
