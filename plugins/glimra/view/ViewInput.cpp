// Pointer handling of the analyser's view: every handler first pulls the plug-in's state, then acts on the item
// under the pointer.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "AnalyzerView.h"
#include "ColourSettings.h"
#include "DropTarget.h"
#include "SettingsFiles.h"
#include "SettingsRows.h"
#include "SpectrumAnalyzer.h"
#include "ViewText.h"
#include "shared/ui/CNumbers.h"
#include "kit/graphics/IGraphics.h"
#include "platform/UserFolders.h"

namespace ig = iplug::igraphics;

namespace {
// Settings tab each module's settings button opens.
int SettingsTabOf(int kind)
{
  // Kinds 3, 4, 7, 8 and 9 share tab 3, and kinds 5 and 6 share tab 4. The table is indexed by
  // module kind: if kModuleKindCount grows without a new entry here, the added kind silently gets
  // tab 0.
  static const int kTabs[kModuleKindCount] = {0, 1, 2, 3, 3, 4, 4, 3, 3, 3};
  return kind >= 0 && kind < kModuleKindCount ? kTabs[kind] : 0;
}

// Empty when there is no settings folder. The caller has to test for that before it creates or
// opens anything.
std::string CrashReportsFolderPath()
{
  const std::string folder = GlimraSettingsFolder();
  return folder.empty() ? std::string() : folder + "/Crash Reports";
}
}  // namespace

// Syncs, lays out and hit-tests in that order, since the hit is only right for the state the
// layout was built from. ClickAction then does the work, and the hover is worked out again at the
// end because the action may have moved what lies under the pointer.
void AnalyzerView::OnMouseDown(float x, float y, const ig::IMouseMod& mod)
{
  SyncFromPlugin();
  const ViewLayout l = BuildLayout(state);
  const HitResult hit = HitTest(state, l, x, y);
  // The close button shows only for the hovered module; a press on its hidden place does nothing.
  const bool acts = hit.item != HitModuleClose || (hit.item == state.hoverItem && hit.index == state.hoverIndex);
  if (acts) {
    // Runs before the menus are closed below. The two menu buttons toggle their menu in here, so
    // they are left out of the closing, which would undo an opening. A picker row is not left out,
    // so choosing a module also closes the add menu.
    ClickAction(hit, x, y);
    if (hit.item != HitAddModuleButton && hit.item != HitMenuBody) state.addMenuOpen = false;
    if (hit.item != HitMenuBody && hit.item != HitPresetsButton && hit.item != HitPresetDelete &&
        hit.item != HitPresetSaveRow)
      state.presetsMenuOpen = false;
    state.hoverItem = 0;
  }
  // Runs after a refused press too: it makes the close button the hovered item, so a second press
  // on the same spot does close the module.
  OnMouseOver(x, y, mod);
}

// Opens the general page, which settingsModule -1 stands for, or closes it if it is already
// showing. With a module's settings open it switches to the general page instead of closing.
void AnalyzerView::SettingsButtonAction()
{
  if (state.settingsOpen && state.settingsModule == -1) {
    state.settingsOpen = false;
    return;
  }
  state.settingsOpen = true;
  state.settingsModule = -1;
  const bool audio = state.audio.hasHost;
  // The general page has tab 6, and tab 7 only with an audio host. A tab left over from a module's
  // page is replaced: coming from tab 1 gives 7 with a host and 6 without.
  if (!(state.settingsTab == 6 || (state.settingsTab == 7 && audio))) state.settingsTab = audio ? 7 : 6;
  if (state.settingsTab == 7) RefreshAudioStatusNow();
}

// Opens a text box over a stepper's value. The kind and the parameter are stored before the box is
// created, because OnTextEntryCompletion gets just the text and reads both to know where it goes.
void AnalyzerView::OpenValueEntry(int row, const ViewRect& r)
{
  ig::IGraphics* g = GetUI();
  if (!g) return;
  textEntryKind = 2;
  textEntryParam = SettingsRows()[size_t(row)].param;
  const ig::IText style(14, ig::COLOR_WHITE, "Rajdhani", ig::EAlign::Center, ig::EVAlign::Middle,
                        ig::IColor(255, 22, 24, 28), ig::COLOR_WHITE);
  // Leaves the row's height plus 2 free at either end: a row at x 100, 120 wide and 24 high gets a
  // box from 126 to 194.
  const ig::IRECT bounds(r.x + r.h + 2, r.y + 3, r.x + r.w - r.h - 2, r.y + r.h - 3);
  g->CreateTextEntry(*this, style, bounds, kelvara::ui::FormatC("%g", state.Param(textEntryParam)).c_str());
}

// Clears held values on both sides: the plug-in is asked to restart its measurement, while the
// view drops the holds it keeps itself. The spectrum's average and mean level stay, as ResetHold
// touches just the peak hold and its ages.
void AnalyzerView::ResetHolds()
{
  plugin.Analysis().RequestRestart();
  spectrumCurve.ResetHold();
  ResetHeldValues();
  moduleMeters.level.Reset();
}

// Carries out a press on the item that was hit; what hit.index and hit.part mean depends on that
// item. Presses that begin a drag set dragMode here, OnMouseDrag continues them and OnMouseUp ends
// them.
void AnalyzerView::ClickAction(const HitResult& hit, float x, float y)
{
  ig::IGraphics* g = GetUI();
  switch (hit.item) {
    case HitSettingsButton: SettingsButtonAction(); break;
    case HitSettingsDone: state.settingsOpen = false; break;
    case HitFooterButton:
      if (state.settingsModule >= 0 && state.coloursTab) {
        ColourSettings& shared = ColourSettingsInstance();
        // Restores the defaults of what is on show: a module's colours on its colours tab, else
        // its settings. On the general page, where settingsModule is -1, neither branch runs.
        const int m = std::clamp(state.settingsModule, 0, kColourKinds - 1);
        if (state.IsVintage(m)) {
          // These four values are shared, not kept per module, so restoring them from one vintage
          // module changes them for the others too.
          shared.vintageWear = 1, shared.vintageGlow = 1, shared.vintageLamp = 1, shared.vintageFlicker = 0;
        } else {
          // Keeps the module's theme and sets that theme's palette again. The stored number is
          // clamped to a theme that exists.
          shared.SetModulePalette(m, std::clamp(int(shared.moduleTheme[size_t(m)]), 0, kThemeCount - 1));
        }
        CommitColours();
      } else if (state.settingsModule >= 0) {
        const auto& rows = SettingsRows();
        // Rows of other pages keep their values, since RowOnPage lets through just the page on
        // show.
        for (size_t i = 0; i < rows.size(); ++i)
          if (RowOnPage(state, int(i))) SetParam(rows[i].param, plugin.GetParam(rows[i].param)->GetDefault());
      }
      break;
    case HitSettingsRow: {
      const SettingsRow& row = SettingsRows()[size_t(hit.index)];
      // The rectangles run parallel to SettingsRows(), so one index serves both.
      const ViewRect r = BuildLayout(state).settingsRowRects[size_t(hit.index)];
      if (row.kind == kRowSlider) {
        // 5 shares dragMode with the Hit values used for the other drags, so it has to differ from
        // each of those. The slider jumps to the pointer at once, before any movement.
        dragMode = 5;
        dragRow = hit.index;
        SetParam(row.param, SettingsSliderValue(r.x, r.w, x));
      } else if (row.kind == kRowStepper && row.format && hit.part == 0) {
        // Typing needs a number format; a stepper with texts has none and is stepped below like
        // the other rows.
        OpenValueEntry(hit.index, r);
      } else {
        // Direction 0 marks a click, where the wheel passes 1 or -1.
        StepSettingsRow(hit, 0);
      }
      break;
    }
    case HitPianoToggle: SetParam(9, state.ParamInt(9) != 0 ? 0 : 1); break;
    case HitAverageToggle:
      if (state.ParamInt(40) > 0) {
        // Remembers the choice at the moment it is switched off, so one made on the settings page
        // counts too: from 2 a click stores 2 and sets 0, and the next click brings 2 back.
        lastAverageChoice = state.ParamInt(40);
        SetParam(40, 0);
      } else {
        SetParam(40, lastAverageChoice);
      }
      break;
    case HitSpectrumLegend:
      // Entry 2 is the peak hold with a parameter of its own. The other entries flip one bit each
      // of parameter 56: from 3, entry 1 flips bit value 2 and leaves 1.
      if (hit.index == 2) SetParam(7, state.ParamInt(7) != 0 ? 0 : 1);
      else SetParam(56, state.ParamInt(56) ^ (1 << hit.index));
      break;
    case HitManualButton:
      if (g) g->OpenURL(MakerLinks::kManual);
      break;
    case HitCrashReportsButton: {
      const std::string folder = CrashReportsFolderPath();
      if (folder.empty()) break;
      // Created first, so that there is a folder to open even before any report was written.
      kv::platform::CreateFolders(folder);
      if (g) g->OpenURL(folder.c_str());
      break;
    }
    case HitAbout: state.aboutOpen = !state.aboutOpen; break;
    case HitAboutSiteLink:
      if (g) g->OpenURL(MakerLinks::kWebsite);
      state.aboutOpen = false;
      break;
    case HitAboutMailLink:
      if (g) g->OpenURL(MakerLinks::kMail);
      state.aboutOpen = false;
      break;
    case HitSettingsTab:
      state.settingsTab = hit.index;
      if (hit.index == 7) RefreshAudioStatusNow();
      break;
    case HitLoudnessReset:
    case HitLevelReset: ResetHolds(); break;
    case HitLoudnessTarget:
      state.settingsOpen = true;
      state.coloursTab = false;
      state.settingsModule = 1;
      state.settingsTab = 1;
      break;
    // Steps through 0..3 and wraps from 3 to 0.
    case HitLoudnessHistory: SetParam(16, (state.ParamInt(16) + 1) % 4); break;
    case HitAddModuleButton:
      state.addMenuOpen = !state.addMenuOpen;
      state.presetsMenuOpen = false;
      break;
    case HitModulePickerRow: {
      // The picker row toggles its module. The change is made on a copy, and the view's layout
      // changes through StoreLayout.
      ModuleLayout copy = state.layout;
      if (LayoutShows(copy, hit.index)) {
        ModuleLayout::RemoveModule(copy, hit.index);
      } else {
        // Ends a maximised view, so that the added module has a place to show.
        copy.maximised = -1;
        LayoutNode::AddModule(copy.root, hit.index);
      }
      StoreLayout(copy);
      break;
    }
    case HitModuleClose: {
      ModuleLayout copy = state.layout;
      ModuleLayout::RemoveModule(copy, hit.index);
      StoreLayout(copy);
      break;
    }
    case HitModuleSettings:
      state.settingsOpen = true;
      state.coloursTab = false;
      state.settingsModule = hit.index;
      state.settingsTab = SettingsTabOf(hit.index);
      break;
    case HitSplitBar: {
      const ViewLayout l = BuildLayout(state);
      if (hit.index < 0 || size_t(hit.index) >= l.splitBars.size()) break;
      // Keeps the layout and the bar as they were at the press. OnMouseDrag starts from these on
      // each move instead of adding up small steps.
      splitDragLayout = state.layout;
      splitDragBar = l.splitBars[size_t(hit.index)];
      dragStartX = x, dragStartY = y;
      dragMode = HitSplitBar;
      break;
    }
    case HitModuleMoveHandle:
      moveSource = hit.index;
      // Nothing moves yet: movingModule stays -1 until the pointer has travelled far enough, so a
      // plain click on the handle leaves the layout alone.
      state.movingModule = -1;
      dragStartX = x, dragStartY = y;
      dragMode = HitModuleMoveHandle;
      break;
    case HitPresetsButton:
      state.presetsMenuOpen = !state.presetsMenuOpen;
      state.addMenuOpen = false;
      break;
    case HitPresetEntry: ApplyPreset(hit.index); break;
    case HitPresetDelete: {
      std::vector<AnalyzerPreset>& user = UserPresets();
      if (hit.index < 0 || size_t(hit.index) >= user.size()) break;
      // Compared before the erase, after which this index would name the next preset or none. Case
      // is ignored, as in SavePreset.
      if (ToUpperCopy(state.currentPresetName) == ToUpperCopy(user[size_t(hit.index)].name))
        state.currentPresetName.clear();
      user.erase(user.begin() + hit.index);
      SaveUserPresets();
      SyncFromPlugin();
      break;
    }
    case HitPresetSaveRow: {
      if (!g) break;
      const ViewRect r = BuildLayout(state).savePresetRow;
      // The row's rectangle belongs to the open menu, which OnMouseDown therefore leaves open for
      // this item.
      textEntryKind = 0;
      const ig::IText style(13, ig::COLOR_WHITE, "Rajdhani", ig::EAlign::Near, ig::EVAlign::Middle,
                            ig::IColor(255, 22, 24, 28), ig::COLOR_WHITE);
      // Starts with the current preset's name, so confirming it unchanged overwrites that preset.
      g->CreateTextEntry(*this, style, ig::IRECT(r.x + 4, r.y + 3, r.x + r.w - 4, r.y + r.h - 3),
                         state.currentPresetName.c_str());
      break;
    }
    case HitRemoteSwitch:
      plugin.SetRemoteDisplayEnabled(!state.remote.shown);
      RefreshRemoteDisplay();
      break;
    case HitSettingsColoursSwitch: {
      state.coloursTab = hit.part == 1;
      const int group = ModuleColourSlot(state.settingsModule);
      if (group >= 0) {
        state.colourGroup = group;
        // Each group has five colours. The same place within the group stays selected: index 12 is
        // place 2, so group 0 gives 2 and group 3 gives 17.
        state.colourIndex = state.colourIndex % 5 + 5 * group;
        SyncColourEditor();
      }
      break;
    }
    case HitColourRow:
      state.colourIndex = hit.index;
      SyncColourEditor();
      break;
    case HitModuleLightSwitch:
    case HitLookChoice:
    case HitSwatch:
    case HitColourSetEntry:
    case HitColourSetDelete:
    case HitVintageDetail: ColourPageAction(hit); break;
    case HitColourSetSave: {
      if (!g) break;
      const ViewRect r = BuildLayout(state).saveColourSetSlot;
      textEntryKind = 1;
      const ig::IText style(13, ig::COLOR_WHITE, "Rajdhani", ig::EAlign::Near, ig::EVAlign::Middle,
                            ig::IColor(255, 22, 24, 28), ig::COLOR_WHITE);
      g->CreateTextEntry(*this, style, ig::IRECT(r.x + 4, r.y + 3, r.x + r.w - 4, r.y + r.h - 3), "");
      break;
    }
    case HitColourField:
    case HitHueBar:
      // Set before the first pick, since PickColour is handed just the pointer and not the item
      // that was hit.
      dragMode = hit.item;
      PickColour(x, y);
      break;
    case HitLoudnessCurve: SetParam(46, state.ParamInt(46) != 0 ? 0 : 1); break;
    case HitInputDeviceButton:
    case HitAudioBanner:
      state.settingsOpen = true;
      state.settingsModule = -1;
      state.settingsTab = 7;
      RefreshAudioStatusNow();
      break;
    case HitInputDeviceRow:
    case HitChannelPairRow:
    case HitDriverRow: AudioAction(hit); break;
    default: break;
  }
}

// Works from pointer positions and the start kept at the press, not from the per-event deltas, so
// rounding or a dropped event cannot build up an error.
void AnalyzerView::OnMouseDrag(float x, float y, float dX, float dY, const ig::IMouseMod& mod)
{
  (void)dX, (void)dY, (void)mod;
  switch (dragMode) {
    case HitSplitBar: {
      ModuleLayout copy = splitDragLayout;
      // "vertical" is the direction the bar moves in, so such a bar follows y. With a press at x
      // 300 the other kind gets 40 at x 340 and 0 again back at 300, both measured from the layout
      // at the press.
      const float delta = splitDragBar.vertical ? y - dragStartY : x - dragStartX;
      DragSplitter(copy.root, splitDragBar, delta, BuildLayout(state).moduleArea);
      StoreLayout(copy);
      break;
    }
    // The move begins 8 units from the press: an offset of (5, 6) is 7.8 and does not count, (5,
    // 7) is 8.6 and does. Once begun it goes on even if the pointer returns, because the distance
    // is tested only while movingModule is negative.
    case HitModuleMoveHandle:
      if (state.movingModule < 0 && moveSource >= 0 && std::hypot(x - dragStartX, y - dragStartY) >= 8.0f)
        state.movingModule = moveSource;
      state.moveX = x, state.moveY = y;
      break;
    case HitColourField:
    case HitHueBar: PickColour(x, y); break;
    case 5: {
      const auto& rows = SettingsRows();
      if (dragRow < 0 || size_t(dragRow) >= rows.size()) break;
      // Read anew on each move, so the slider still fits its row if the view was resized. y plays
      // no part, so the pointer may leave the row.
      const ViewRect r = BuildLayout(state).settingsRowRects[size_t(dragRow)];
      SetParam(rows[size_t(dragRow)].param, SettingsSliderValue(r.x, r.w, x));
      break;
    }
    default: break;
  }
}

// Puts the dragged module where it was let go. A zone target goes through MoveModule by its path
// in the tree; otherwise the module is taken out and inserted at one side of another module, or of
// the whole area when targetModule is -1. The layout is stored only after a successful change, but
// the move ends either way.
void AnalyzerView::DropMovedModule(float x, float y)
{
  SyncFromPlugin();
  const ViewLayout l = BuildLayout(state);
  const DropTarget t = FindModuleDropTarget(state, l, x, y);
  ModuleLayout copy = state.layout;
  const int m = state.movingModule;
  bool changed = false;
  if (t.valid && t.zoneTarget) {
    std::vector<size_t> path(t.path.begin(), t.path.end());
    changed = ModuleLayout::MoveModule(copy, m, path, t.side);
  } else if (t.valid) {
    int inChildren = 0;
    for (const LayoutNode& c : copy.root.children) inChildren += LayoutNode::CountModules(c);
    const bool shown = LayoutShows(copy, m);
    // Rules out a drop onto the module itself, a module or target no longer shown, a side outside
    // 0..3, and a layout with a single module, which has nowhere to go.
    if (m != t.targetModule && shown && (t.targetModule == -1 || LayoutShows(copy, t.targetModule)) &&
        t.side >= 0 && t.side <= 3 && copy.root.IsSplit() && inChildren != 1) {
      // Copied out by value, because RemoveModule takes the node out of the tree.
      LayoutNode leaf = *LayoutNode::FindModule(copy.root, m);
      ModuleLayout::RemoveModule(copy, m);
      leaf.weight = 1.0f;
      // Looked up after the removal, which may rearrange the nodes and leave an earlier pointer
      // dangling. If no target is found, changed stays false and the copy that lacks the module is
      // thrown away.
      LayoutNode* target = t.targetModule == -1 ? &copy.root : LayoutNode::FindModule(copy.root, t.targetModule);
      if (target) {
        LayoutNode::InsertModule(copy.root, *target, t.side, leaf, t.targetModule == -1 ? 0.3f : 0.4f, false);
        LayoutNode::Normalize(copy.root);
        copy.maximised = -1;
        changed = true;
      }
    }
  }
  if (changed) StoreLayout(copy);
  state.movingModule = -1;
}

void AnalyzerView::OnMouseUp(float x, float y, const ig::IMouseMod& mod)
{
  (void)mod;
  // movingModule is still -1 if the pointer never went far enough, and then there is nothing to
  // drop.
  if (dragMode == HitModuleMoveHandle && state.movingModule >= 0) DropMovedModule(x, y);
  moveSource = -1;
  dragMode = 0;
  // The picker writes colours.cfg once, when the button is released.
  if (coloursDirty) {
    SaveColourSettings();
    coloursDirty = false;
  }
}

// The second press of a quick pair arrives here instead of in OnMouseDown. Toggles and cycling
// items pass it on, so two fast clicks count as two; items not listed ignore it.
void AnalyzerView::OnMouseDblClick(float x, float y, const ig::IMouseMod& mod)
{
  SyncFromPlugin();
  const HitResult hit = HitTest(state, x, y);
  switch (hit.item) {
    case HitSpectrumPlot: spectrumCurve.ResetHold(); break;
    case HitPhasePlot: ResetHeldValues(); break;
    case HitSettingsRow:
      // Part 0 is left out: on a stepper with a number the first press has already opened the text
      // box there.
      if (hit.part != 0) StepSettingsRow(hit, 0);
      break;
    case HitPianoToggle:
    case HitAverageToggle:
    case HitSpectrumLegend:
    case HitLoudnessHistory:
    case HitAddModuleButton:
    case HitPresetsButton: OnMouseDown(x, y, mod); break;
    default: break;
  }
}

void AnalyzerView::OnMouseWheel(float x, float y, const ig::IMouseMod& mod, float d)
{
  (void)mod;
  SyncFromPlugin();
  const HitResult hit = HitTest(state, x, y);
  // Only the sign of d counts, so one wheel event is one step however large it is.
  if (hit.item == HitSettingsRow && d != 0) StepSettingsRow(hit, d > 0 ? 1 : -1);
}

// Works out the whole hover state from the pointer. Besides real movement, OnMouseDown calls it
// after a press, and OnMouseDown's close button check relies on the hoverItem and hoverIndex left
// here.
void AnalyzerView::OnMouseOver(float x, float y, const ig::IMouseMod& mod)
{
  SyncFromPlugin();
  const ViewLayout l = BuildLayout(state);
  state.hoveredModule = -1;
  state.pointerInModuleHeader = false;
  // With the settings open no module counts as hovered. The test of the kind's range below also
  // guards the index into moduleMoveHandle.
  if (!state.settingsOpen)
    for (const ModuleRect& m : l.modules)
      if (m.Rect().Contains(x, y) && m.kind >= 0 && m.kind < kModuleKindCount) {
        state.hoveredModule = m.kind;
        state.pointerInModuleHeader = l.moduleMoveHandle[m.kind].Contains(x, y);
        break;
      }
  const HitResult hit = HitTest(state, l, x, y);
  state.hoverItem = hit.item, state.hoverIndex = hit.index, state.hoverPart = hit.part;
  state.pointerInPlot = hit.item == HitSpectrumPlot || hit.item == HitStereoSpectrumPlot ||
                        hit.item == HitSpectrogramPlot || hit.item == HitPhasePlot;
  state.pointerX = x, state.pointerY = y;
  if (ig::IGraphics* g = GetUI()) {
    ig::ECursor cursor = ig::ECursor::ARROW;
    if (hit.item == HitSplitBar && size_t(hit.index) < l.splitBars.size())
      cursor = l.splitBars[size_t(hit.index)].vertical ? ig::ECursor::SIZENS : ig::ECursor::SIZEWE;
    else if (hit.item == HitModuleMoveHandle)
      cursor = ig::ECursor::SIZEALL;
    else if (hit.item == HitSettingsRow && hit.part == 0) {
      const SettingsRow& row = SettingsRows()[size_t(hit.index)];
      // Has to match the condition under which ClickAction opens the text box, so that the text
      // cursor shows just where a press lets one type.
      if (row.kind == kRowStepper && row.format) cursor = ig::ECursor::IBEAM;
    }
    g->SetMouseCursor(cursor);
  }
  IControl::OnMouseOver(x, y, mod);
}

void AnalyzerView::OnMouseOut()
{
  // Clearing the item is enough to end the hover: the index and part left behind mean nothing
  // without it.
  state.hoverItem = 0;
  state.hoveredModule = -1;
  state.pointerInModuleHeader = false;
  state.pointerInPlot = false;
  if (ig::IGraphics* g = GetUI()) g->SetMouseCursor(ig::ECursor::ARROW);
  IControl::OnMouseOut();
}

// Sends the finished text to where textEntryKind says: 0 a preset name, 1 a colour set name, 2 a
// parameter value. Null text is treated as empty.
void AnalyzerView::OnTextEntryCompletion(const char* text, int valIdx)
{
  (void)valIdx;
  const int kind = textEntryKind;
  textEntryKind = 0;
  if (kind == 0) {
    SavePreset(text ? text : "");
    return;
  }
  if (kind == 1) {
    SaveColourSet(text ? text : "");
    return;
  }
  if (kind != 2) return;
  const std::optional<double> v = ParseTypedValue(text ? text : "");
  const int param = textEntryParam;
  // Used up, so a later completion cannot set this parameter again. Text that is not a number
  // leaves the value as it was.
  textEntryParam = -1;
  if (!v || param < 0) return;
  const iplug::IParam* p = plugin.GetParam(param);
  // A number beyond the range is taken to its nearest end: 500 for a parameter of 0..100 sets 100.
  if (p) SetParam(param, std::clamp(*v, p->GetMin(), p->GetMax()));
}

// Stores the current layout and all parameters under the typed name. A name that is empty after
// cleaning saves nothing and leaves the menu open.
void AnalyzerView::SavePreset(const std::string& typed)
{
  const std::string name = CleanSettingValue(typed);
  if (name.empty()) return;
  SyncFromPlugin();
  AnalyzerPreset preset;
  preset.name = name;
  preset.layout = state.layout;
  for (int i = 0; i < kGlimraNumParams; ++i) preset.params.emplace_back(i, state.params[i]);
  std::vector<AnalyzerPreset>& user = UserPresets();
  // Case is ignored, so "Master" replaces "MASTER" in its place in the list and brings the new
  // spelling along. Replacing still works when the list is full.
  auto same = std::find_if(user.begin(), user.end(),
                           [&](const AnalyzerPreset& p) { return ToUpperCopy(p.name) == ToUpperCopy(name); });
  if (same != user.end()) *same = std::move(preset);
  else if (user.size() < kMaxUserPresets) user.push_back(std::move(preset));
  else return;  // a 25th name is not kept and nothing changes
  SaveUserPresets();
  state.currentPresetName = name;
  state.presetsMenuOpen = false;
  // The view holds its own copy of the list, which has to follow the change.
  state.userPresets = user;
}
