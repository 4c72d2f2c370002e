// The settings card (matching, basis, mode, theme), the auto-sync strip and the file and folder dialogs that feed
// the comparison.
#include <cmath>

#include "AudioDecoder.h"
#include "Duovex.h"
#include "FolderListing.h"
#include "MainView.h"

namespace kelvara::ui {

namespace {
std::filesystem::path FromUtf8(const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }
}  // namespace

// Draws the card and registers its click actions in the same pass. The actions fetch the engine
// again through plug, so they don't depend on this function's local reference.
void MainView::DrawSettingsPanel(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const ig::IRECT card = R(720, 70, 1214, 482);
  settingsRect = card;
  g.FillRoundRect(Colour(24, 37, 47), card, S(8));
  g.DrawRoundRect(kFrameLine, card, S(8), LineWidth(1));
  // Gives the bare card an action that does nothing, registered before those of the controls drawn
  // on it.
  AddHitRegion(card, [](float, float, const ig::IMouseMod&) {});
  g.DrawText(Style(kFontLabelBold, 24, kBrightText), "EINSTELLUNGEN", R(742, 80, 1142, 120));
  DrawToggle(g, 742, 134, "LAUTHEITSABGLEICH", engine.matching, [this](bool on) {
    plug->Engine().matching = on;
    // Writing the field alone sends nothing on; SendGains has to follow it, here and after a
    // change of basis.
    plug->Engine().SendGains();
  });
  g.DrawText(Style(kFontLabel, 24, kBrightText), "Basis", R(742, 184, 852, 230));
  // The last argument follows the matching switch, as the basis only has a meaning while levels
  // are matched; the mode selector below passes true.
  DrawSegmentedSelector(g, 852, 184, 46, {{"Integrated", 118}, {"Short-Term", 118}, {"Momentary", 118}}, engine.basis,
                        [this](int index) {
                          plug->Engine().basis = index;
                          plug->Engine().SendGains();
                        },
                        engine.matching);
  g.DrawText(Style(kFontLabel, 24, kBrightText), "Modus", R(742, 240, 852, 286));
  // Any mode other than 1 shows as the first segment, and the action stores only 0 or 1.
  DrawSegmentedSelector(g, 852, 240, 46, {{"Versionen", 156}, {"Referenz", 146}}, engine.mode == 1 ? 1 : 0,
                        [this](int index) {
                          CompareEngine& e = plug->Engine();
                          e.mode = index != 0 ? 1 : 0;
                          // The current source is selected again after the mode has been written,
                          // so the selection runs under the new mode. With nothing selected there
                          // is no row to pass on.
                          if (e.selected >= 0) e.SelectSource(size_t(e.selected), true);
                        },
                        true);
  g.DrawText(Style(kFontLabel, 17.5f, kHintText), "W\u00FCrde die Angleichung B \u00FCbersteuern, werden A und B",
             R(742, 300, 1202, 328));
  g.DrawText(Style(kFontLabel, 17.5f, kHintText), "gemeinsam abgesenkt (True Peak \u22121 dBTP).", R(742, 328, 1202, 356));
  g.DrawText(Style(kFontLabel, 24, kBrightText), "Farben", R(742, 372, 892, 418));
  g.DrawText(Style(kFontLabel, 17.5f, kHintText), CurrentTheme().name, R(852, 372, 1152, 418));
  const int current = CurrentThemeIndex();
  for (int i = 0; i < 6; ++i) {
    // Six swatches, 66 wide with gaps of 10; for i = 2 they run from 894 to 960 with the middle at
    // 927.
    const float x0 = 742.f + 76.f * float(i), x1 = x0 + 66.f, xm = 0.5f * (x0 + x1);
    // The first colour runs 6 units past the middle so that its rounded right corners lie under
    // the second. The plain rectangle then squares off the second colour's left side, and the last
    // call rounds its right end.
    g.FillRoundRect(FromHex(kThemes[i].a), R(x0, 420, xm + 6, 460), S(5));
    g.FillRect(FromHex(kThemes[i].b), R(xm, 420, x1 - 6, 460));
    g.FillRoundRect(FromHex(kThemes[i].b), R(xm, 420, x1, 460), S(5));
    if (i == current) g.DrawRoundRect(kBrightText, R(x0 - 4, 416, x1 + 4, 464), S(7), LineWidth(2.5f));
    // i is captured by value, as the action runs after the loop has ended.
    BindAction(*this, R(x0 - 4, 416, x1 + 4, 464), [this, i] {
      SetCurrentThemeIndex(i);
      plug->Presets().SetTheme(i);
    });
  }
}

// Shows how the selected version is aligned with A. The first matching case wins: no selection,
// reference mode, an offset set by hand, then the row's own status.
void MainView::DrawAutoSyncPanel(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const int i = engine.selected;
  g.FillRoundRect(Colour(20, 32, 42), R(24, 684, 1210, 738), S(5));
  g.DrawText(Style(kFontLabelBold, 24, kIconLine), "AUTO SYNC", R(40, 684, 210, 738));
  const char* text = "Keine Variante gew\u00E4hlt";
  ig::IColor textColour = kLightText, dot = kDimText;
  // The selected index may lie beyond the rows, so it is checked before a status is read.
  const bool rowExists = i >= 0 && size_t(i) < engine.rows.size();
  // Left empty on purpose: the defaults above already fit, and a negative index must not reach the
  // size_t conversions in the branches below.
  if (i < 0) {
  } else if (engine.mode == 1) {
    text = "Referenz \u00B7 frei";
    dot = kHintText;
  } else if (engine.HasManualOffset(size_t(i))) {
    text = "Von Hand verschoben";
    textColour = dot = kCueAmber;
  } else if (rowExists && engine.rows[size_t(i)].status == 2) {
    text = "Synchron";
    textColour = dot = ThemeA();
  } else if (rowExists && engine.rows[size_t(i)].status == 3) {
    text = "Unsicher \u2013 bitte pr\u00FCfen";
    textColour = dot = ThemeB();
  }
  g.FillCircle(dot, X(226), Y(711), S(11));
  DrawFittedText(g, Style(kFontLabel, 24, textColour), text, R(248, 684, 548, 738));
  // Without a selection there is no offset to show or change, so the buttons are left out as well.
  if (i < 0) return;
  const size_t row = size_t(i);
  const double o = engine.SourceOffset(row);
  // The sign is turned for display: a positive offset reads further into B, so B is heard earlier.
  // An offset of 0.25 is shown as "B -0.250 s".
  g.DrawText(Style(kFontLabel, 24, Colour(207, 216, 222), ig::EAlign::Far), ("B " + FormatNumber("%+.3f s", -o)).c_str(),
             R(560, 684, 800, 738));
  // Minus adds to the offset because the display is negated: from 0.25 it sets 0.26, and the text
  // goes from -0.250 to -0.260. Row and offset are those of this drawing, so the step starts from
  // the value on screen.
  DrawTextButton(g, R(814, 690, 866, 732), "\u2212", [this, row, o] { plug->Engine().SetSourceOffset(row, o + 0.01); }, true);
  DrawTextButton(g, R(872, 690, 924, 732), "+", [this, row, o] { plug->Engine().SetSourceOffset(row, o - 0.01); }, true);
  DrawTextButton(g, R(940, 690, 1072, 732), "Recheck", [this] { plug->Engine().RecheckAll(); }, true);
  DrawTextButton(g, R(1078, 690, 1202, 732), "Sync", [this, row] { plug->Engine().ClearSourceOffset(row); }, true);
}

// The name and folder members are shared with the version dialog and with the preset save dialog,
// which overwrites both before it opens.
void MainView::OpenReferenceDialog()
{
  if (ig::IGraphics* g = GetUI())
    g->PromptForFile(dialogFileName, dialogFolder, ig::EFileAction::Open, AudioExtensionFilter().c_str(),
                     [this](const ig::WDL_String& file, const ig::WDL_String&) {
                       if (file.GetLength() > 0) plug->Engine().SetReference(FromUtf8(file.Get()));
                     });
}

void MainView::OpenVersionDialog()
{
  if (ig::IGraphics* g = GetUI())
    g->PromptForFile(dialogFileName, dialogFolder, ig::EFileAction::Open, AudioExtensionFilter().c_str(),
                     [this](const ig::WDL_String& file, const ig::WDL_String&) { OnAddFileChosen(file.Get()); });
}

// Passes the answer on even when it is empty; OnFolderChosen checks for that itself.
void MainView::OpenFolderDialog()
{
  if (ig::IGraphics* g = GetUI())
    g->PromptForDirectory(dialogDirectory,
                          [this](const ig::WDL_String& dir, const ig::WDL_String&) { OnFolderChosen(dir.Get()); });
}

// Without an active bank the folder becomes the engine's version folder. With one, its audio files
// are added singly to what is already there.
void MainView::OnFolderChosen(const std::string& chosen)
{
  if (chosen.empty()) return;
  // Trims a copy: "mixes//" becomes "mixes", while a single "/" stays, since cutting it would
  // leave an empty path.
  std::string folder = chosen;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::filesystem::path path = FromUtf8(folder);
  CompareEngine& engine = plug->Engine();
  if (plug->Presets().ActiveBank() < 0) {
    engine.SetVersionFolder(path);
  } else {
    for (const std::filesystem::path& file : ListAudioFiles(path)) engine.AddFile(file);
  }
  listTop = 0;
}

}  // namespace kelvara::ui
