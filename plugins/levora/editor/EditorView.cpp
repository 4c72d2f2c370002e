// Every control of the track and master views with its place, group, help text, parameter and callbacks.
#include "EditorView.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "Draw.h"
#include "DrawEq.h"
#include "EqControls.h"
#include "EqMiniControl.h"
#include "HelpTexts.h"
#include "PhaseModeControl.h"
#include "UnmaskControls.h"
#include "ValueText.h"
#include "kit/graphics/IGraphics.h"

namespace levora {

using iplug::igraphics::IControl;

// The controls whose place follows the window size, kept so that Layout can move them. The
// pointers start as null, are filled by CreateControls and own nothing: attached controls belong
// to the graphics object. A new master control needs a member here, a line in CreateControls and
// an entry in Layout's table.
struct EditorView::MasterControls {
  GsControl *pill, *back, *takeOver, *mode, *learnAll, *stageAll, *resetAll, *trimOn, *trimAmount, *lufsMatch,
      *pinkMap, *mixer, *dca, *fader, *bypassAll, *originalMatch, *match, *gear, *settings, *tint;
};

// Only links itself to the controller; no control exists until the first Layout call. `master` is
// value-initialised, so its pointers are null rather than indeterminate until then.
EditorView::EditorView(Editor& e, iplug::igraphics::IGraphics& g) : editor(&e), graphics(&g), master(new MasterControls{})
{
  editor->AttachWindow(this);
}

EditorView::~EditorView()
{
  // Clears the controller's link first, so it is not left holding a pointer to a window that is
  // going away. The delete after it frees only the struct of pointers, not the controls.
  editor->AttachWindow(nullptr);
  delete master;
}

void EditorView::LoadFonts(iplug::igraphics::IGraphics& g)
{
  // The first argument is the name by which drawing code picks the font, as the back button does
  // with "Saira", so both spellings must match.
  g.LoadFont("Michroma", "Michroma-Regular.ttf");
  g.LoadFont("Saira", "Saira-Medium.ttf");
  g.LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
}

// Puts a control on top of those attached before it, so call order decides both what is painted
// over what and which control gets the mouse first. `group` is the exact key that
// ApplyPanelVisibility shows or hides by; an empty one is left alone there. A `help` of 0 means no
// tooltip. The control comes back with its own type so callers can keep or adjust it.
template <typename T>
T* EditorView::Add(T* control, const char* group, int help)
{
  graphics->AttachControl(control, -1, group);
  if (help > 0) control->SetTooltip(HelpText(help));
  return control;
}

// Nothing is painted here; the controls are marked and drawn with the next frame.
void EditorView::RedrawAll() { graphics->SetAllControlsDirty(); }

namespace {
ui::Rect R(float x, float y, float w, float h) { return {x, y, w, h}; }

// Position in the list equals the source number, which lets the menu's separate order list refer
// to names by number.
std::vector<std::string> SourceNames()
{
  std::vector<std::string> names;
  for (int i = 0; i < kNumSources; ++i) names.push_back(SourceName(i));
  return names;
}

// `tone` colours the button while `on` marks it as pressed in, and callers use one or the other:
// MUTE passes a tone, a running learn passes `on`.
ButtonControlLook Plain(std::string label, int tone = 0, bool on = false)
{
  ButtonControlLook look;
  look.label = std::move(label);
  look.tone = tone;
  look.on = on;
  return look;
}

ButtonControlLook Big(std::string label, int tone = 0, int emphasis = 0)
{
  ButtonControlLook look = Plain(std::move(label), tone);
  look.big = true;
  look.emphasis = emphasis;
  return look;
}
}  // namespace

// Builds the controls of every view in one go; which of them show is settled later by group. The
// callbacks hold the controller and view model by reference, so both must outlive the controls.
// Looks are given as functions, not values, so that labels and states are read again at each draw.
void EditorView::CreateControls()
{
  Editor& ed = *editor;
  ViewModel& vm = ed.Model();
  Editor::ParamRedirect* redirect = &ed.Redirect();
  // Marks a parameter control as following the viewed track: while another instance's track is
  // shown, its reads and writes go through the redirect instead of to this plug-in's own
  // parameter. Controls without it need callbacks that find the right slot themselves.
  auto bound = [redirect](GsControl* c) {
    c->paramRedirect = redirect;
    return c;
  };
  // Comes before the title's rectangle, which depends on the view mode. Meters are left out of
  // this refresh.
  ed.RefreshStatus(false);

  // Attached first because it fills the window and everything else must lie above it.
  background = Add(new BackgroundControl(ed, kVersionText), "");
  // An invisible click area over the title, hence the empty draw function.
  title = Add(new ActionControl(
                  ui::TitleRect(ed.ViewMode(), float(graphics->Width()), float(graphics->Height())),
                  [](NVGcontext*, const ui::Rect&, bool) {},
                  [&ed] {
                    // Any page other than 0 shows the About overlay, but only once
                    // ApplyPanelVisibility has run, so that call has to follow the change.
                    ed.aboutPage = 1;
                    ed.CloseOverlapPopup();
                    ed.ApplyPanelVisibility();
                  }),
              "");

  // ---- track view ----
  Add(new PillControl(R(266, 52, 96, 24), "MASTER", -1, [&ed] { return ed.MasterPillOn(); },
                      [&ed] { ed.MasterPillClick(); }, [&ed] { return ed.MasterPillEnabled(); }),
      "track", 1);
  // The names stay indexed by source number; this list only sets the order in which the menu
  // offers them, so the callback can pass a source number straight on.
  std::vector<int32_t> order(std::begin(kSourceMenuOrder), std::end(kSourceMenuOrder));
  Add(new ComboControl(R(20, 88, 134, 30), SourceNames(), order, [&vm] { return vm.source; },
                       [&ed](int32_t item) { ed.ChooseSource(item); }),
      "track", 2);
  Add(new ButtonControl(R(160, 90, 98, 26), [&ed] { return ed.DetectLook(false); }, [&ed] { ed.DetectTrack(); }),
      "track", 3);
  Add(new ButtonControl(R(262, 90, 98, 26), [&ed] { return ed.DetectLook(true); }, [&ed] { ed.DetectAll(); }), "track", 4);
  Add(new TabsControl(R(20, 238, 340, 22), ed), "track", 5);
  Add(new ActionControl(R(20, 260, 340, 104),
                        [&vm](NVGcontext* vg, const ui::Rect& r, bool) { ui::DrawMicPairPanel(vg, r, vm); }, nullptr),
      "trackPhase")
      ->SetIgnoreMouse(true);
  // The phase keys lie on the microphone pair panel, so they are attached after it, and the panel
  // ignores the mouse. They have a group of their own because the panel stays visible at
  // phaseState 0 while the keys do not.
  Add(new ActionControl(R(28, 290, 118, 26),
                        [&vm](NVGcontext* vg, const ui::Rect& r, bool hovered) {
                          ui::DrawPhaseLearnButton(vg, r, vm, hovered);
                        },
                        [&ed] { ed.PhaseLearnClick(); }),
      "trackPhaseKeys", 6);
  Add(new ButtonControl(R(316, 290, 36, 26),
                        [&vm] {
                          // Tinted while the polarity is flipped, and usable only in phaseState 3.
                          // SPECTRAL has the same condition, whereas PHASE asks PhaseUsable
                          // instead.
                          ButtonControlLook look = Plain("Ø", vm.phasePolarity ? 1 : 0);
                          look.enabled = vm.phaseState == 3;
                          return look;
                        },
                        [&ed] { ed.PolarityFlip(); }),
      "trackPhaseKeys", 7);
  Add(new PillControl(R(28, 330, 92, 26), "PHASE", -1, [&vm] { return vm.phaseEnabled; }, [&ed] { ed.PhaseToggle(false); },
                      [&ed] { return ed.PhaseUsable(); }),
      "trackPhaseKeys", 8);
  Add(new PillControl(R(126, 330, 112, 26), "SPECTRAL", -1, [&vm] { return vm.phaseSpectral; },
                      [&ed] { ed.PhaseToggle(true); }, [&vm] { return vm.phaseState == 3; }),
      "trackPhaseKeys", 9);
  // Shares the rectangle below the tabs with the session list and the phase panel. The tabs end at
  // y 238 + 22 = 260, where all three begin, and trackTab lets one of them show at a time.
  Add(new EqMiniControl(R(20, 260, 340, 104), vm, [&ed] { ed.ShowEqView(true); }), "trackEq", 10);
  Add(new SessionListControl(R(24, 264, 332, 96), ed), "trackSession");
  // Stepping needs at least two tracks, so both arrows are disabled below that count.
  Add(new ArrowControl(R(20, 52, 22, 24), -1, [&ed] { ed.StepTrack(-1); }, [&vm] { return vm.trackCount >= 2; }),
      "track", 11);
  Add(new ArrowControl(R(46, 52, 22, 24), +1, [&ed] { ed.StepTrack(+1); }, [&vm] { return vm.trackCount >= 2; }),
      "track", 11);
  // One button starts and stops the learn; its label follows slotLearning. The rectangle is
  // repeated in the callback as the anchor for a notice, so moving the button means changing both.
  // ALL does the same with anyLearnPending.
  Add(new ButtonControl(R(20, 186, 80, 32), [&vm] { return Plain(vm.slotLearning ? "STOP" : "TRACK", 0, vm.slotLearning); },
                        [&ed] { ed.LearnTrack({20, 186, 80, 32}); }),
      "track", 12);
  Add(new ButtonControl(R(104, 186, 80, 32),
                        [&vm] { return Plain(vm.anyLearnPending ? "STOP ALL" : "ALL", 0, vm.anyLearnPending); },
                        [&ed] { ed.LearnAll({104, 186, 80, 32}); }),
      "track", 13);
  Add(new ButtonControl(R(196, 186, 80, 32), [] { return Plain("TRACK", 1); }, [&ed] { ed.StageTrack(); }), "track", 14);
  Add(new ButtonControl(R(280, 186, 80, 32), [] { return Plain("ALL", 1); }, [&ed] { ed.StageAll(); }), "track", 15);
  Add(new ModeSwitchControl(R(20, 124, 92, 30), [&vm] { return vm.peakMode ? 1 : 0; },
                            [&ed](bool peak) { ed.SetTrackPeakMode(peak); }),
      "track", 16);
  Add(new FoldBarControl(R(118, 124, 242, 30), ed), "track", 17);
  // The meter is handed over as the address of the view model's field, so each draw sees the
  // latest values without the fader being told.
  Add(bound(new FaderControl(R(24, 416, 88, 206), kLevelPlane, false, [&vm] { return &vm.trackMeter; })), "track", 18);
  // No click callback: the button works its parameter directly, and the redirect sends the change
  // to the viewed track. S and BYPASS are built the same way.
  Add(bound(new ButtonControl(R(33, 633, 24, 20), [&vm] { return Plain("M", vm.mute ? 2 : 0); }, nullptr, kMute)),
      "track", 19);
  Add(bound(new ButtonControl(R(61, 633, 24, 20), [&vm] { return Plain("S", vm.solo ? 3 : 0); }, nullptr, kSolo)),
      "track", 20);
  Add(bound(new ButtonControl(R(89, 633, 56, 20), [&vm] { return Plain("BYPASS", vm.bypassed ? 1 : 0); }, nullptr,
                              kBypass)),
      "track", 21);
  Add(bound(new PillControl(R(282, 630, 76, 26), "LOCK", kLockAppliedGain, nullptr, nullptr, nullptr)), "track", 22);
  Add(bound(new BarSliderControl(R(174, 556, 184, 24), kPinkMix, "%.0f %%", true)), "track", 23);
  // The unfolded panel covers y 158 to 364, which takes in the learn and gain stage buttons, the
  // tabs and the tab area. Those stay visible beneath it, so it must be attached after them and
  // must take the mouse; otherwise clicks on its empty parts would reach the buttons underneath.
  Add(new ActionControl(R(20, 158, 340, 206),
                        [&vm](NVGcontext* vg, const ui::Rect& r, bool) {
                          ui::DrawFoldPanel(vg, r, (vm.peakMode ? "TARGET PEAK" : "TARGET LOUDNESS") + vm.groupNote);
                        },
                        nullptr),
      "fold")
      ->SetIgnoreMouse(false);
  // Shares its rectangle with the peak target below. The groups foldLufs and foldPpm are never
  // shown together, because peakMode picks one of them.
  Add(bound(new BarSliderControl(R(32, 184, 316, 26), kTargetLufs, "%.1f LUFS", false)), "foldLufs", 24);
  Add(bound(new BarSliderControl(R(32, 184, 316, 26), kTargetPeak, "%.1f dBFS", false)), "foldPpm", 25);
  Add(bound(new BarSliderControl(R(32, 236, 196, 26), kPeakCeiling, "%.1f dB", false)), "fold", 26);
  Add(new ButtonControl(R(236, 236, 112, 26),
                        [&vm] {
                          // Values of -119 or lower count as no peak yet: -120 shows "--", while
                          // -6 is shown as a formatted level. Going over the ceiling turns the
                          // button red, and a click resets the held value.
                          return Plain(std::string("PEAK  ") + (vm.runningPeak > -119.0f ? ui::FormatDb(vm.runningPeak) : "--"),
                                       vm.overCeiling ? 2 : 0);
                        },
                        [&ed] { ed.ResetRunningPeak(); }),
      "fold", 27);
  // The item index is the group number, 0 for "Off" and 1 to 16 for the groups, so it can be
  // stored in the parameter unchanged. That only holds while "Off" stays first.
  std::vector<std::string> groups = {"Off"};
  for (int i = 1; i <= 16; ++i) groups.push_back(std::to_string(i));
  Add(new ComboControl(R(32, 288, 64, 28), groups, {}, [&vm] { return vm.muteGroup; },
                       [&ed](int32_t item) { ed.SetViewedParam(kMuteGroup, float(item)); }),
      "fold", 28);
  Add(new ButtonControl(R(102, 288, 96, 28),
                        [&vm] {
                          ButtonControlLook look = Plain("MUTE GRP", 0, vm.muteGroupActive);
                          // With group 0 there is nothing to mute together, so the button is
                          // disabled.
                          look.enabled = vm.muteGroup > 0;
                          return look;
                        },
                        [&ed] { ed.ToggleMuteGroup(); }),
      "fold", 29);
  Add(new ButtonControl(R(242, 597, 56, 24), [] { return Plain("TRACK"); }, [&ed] { ed.ResetTrack(); }), "track", 30);
  Add(new ButtonControl(R(302, 597, 56, 24), [] { return Plain("ALL"); }, [&ed] { ed.ResetAll(); }), "track", 31);
  Add(new ButtonControl(R(304, 19, 26, 24),
                        [&ed] {
                          ButtonControlLook look;
                          // An icon replaces the label, which therefore stays empty. The enabled
                          // state is asked for at every draw, as the undo history changes with
                          // each edit.
                          look.icon = 1;
                          look.enabled = ed.UndoPossible(false);
                          return look;
                        },
                        [&ed] { ed.StepUndo(false); }),
      "track", 51);
  Add(new ButtonControl(R(334, 19, 26, 24),
                        [&ed] {
                          ButtonControlLook look;
                          look.icon = 2;
                          look.enabled = ed.UndoPossible(true);
                          return look;
                        },
                        [&ed] { ed.StepUndo(true); }),
      "track", 52);

  // ---- master view ----
  const ui::MasterLayout L = ui::ComputeMainLayout(760, 740);
  // The layout above, for 760 by 740, only supplies starting rectangles. Layout computes it again
  // from the real window size while the master page is shown, which is why these pointers are
  // kept.
  MasterControls& m = *master;
  m.pill = Add(new PillControl(L.masterPill, "MASTER", -1, [&ed] { return ed.MasterPillOn(); },
                               [&ed] { ed.MasterPillClick(); }, nullptr),
               "master", 32);
  // Leads back from the followed master page to the own track, so its group shows only while
  // followMaster is set. The instance name is read at each draw, and a changed name appears by
  // itself. The text starts 22 in and is r.w - 28 wide, which leaves 6 free on the right.
  m.back = Add(new ActionControl(L.back,
                                 [&ed](NVGcontext* vg, const ui::Rect& r, bool hovered) {
                                   ui::DrawSmallButton(vg, r, "", false, hovered, false, 0, true, 0);
                                   ui::DrawChevron(vg, r.x + 12, r.y + r.h / 2, false, ui::kCyan());
                                   ui::DrawFittedText(vg, r.x + 22, r.y + r.h / 2 + 0.5f,
                                                      ed.Reg().InstanceName(ed.Eng().Slot()), 11, r.w - 28,
                                                      ui::Rgb(214, 216, 220), 0.3f, 0, "Saira");
                                 },
                                 [&ed] { ed.SetFollowMaster(false); }),
               "masterBack", 33);
  m.takeOver = Add(new ButtonControl(L.takeOver, [] { return Plain("HIERHER"); }, [&ed] { ed.Eng().TakeOverMaster(); }),
                   "masterBack", 34);
  // Shows the mode common to the session, not the viewed track's peakMode, and a click sets it for
  // all tracks.
  m.mode = Add(new ModeSwitchControl(L.modeSwitch, [&vm] { return vm.commonTargetMode; },
                                     [&ed](bool peak) { ed.SetAllPeakMode(peak); }),
               "master", 35);
  m.learnAll = Add(new ButtonControl(L.learnAll,
                                     [&vm] {
                                       return Big(vm.anyLearnPending ? "STOP LEARN" : "LEARN ALL", 0,
                                                  vm.anyLearnPending ? 2 : 1);
                                     },
                                     [&ed, this] {
                                       // The anchor is worked out at the moment of the click,
                                       // because the page can be resized; the rectangle from
                                       // creation would put the notice in the wrong place.
                                       ed.LearnAll(ui::ComputeMainLayout(float(graphics->Width()),
                                                                         float(graphics->Height())).learnAll);
                                     }),
                   "master", 36);
  m.stageAll = Add(new ButtonControl(L.stageAll, [] { return Big("GAIN STAGE ALL", 1); }, [&ed] { ed.StageAll(); }),
                   "master", 37);
  m.resetAll = Add(new ButtonControl(L.resetAll, [] { return Big("RESET ALL"); }, [&ed] { ed.ResetAll(); }), "master", 31);
  // LUFS MATCH takes its enabled state from this switch, and the amount slider is given the same
  // condition.
  m.trimOn = Add(new PillControl(L.trimOn, "TRIM ON", kPinkTrimOn, [&ed] { return ed.MasterParamOn(kPinkTrimOn); },
                                 [&ed] { ed.TrimToggle(); }, nullptr),
                 "master", 38);
  m.trimAmount = Add(new BarSliderControl(L.trimAmount, kPinkTrimAmount, "%.0f %%  AMOUNT", false,
                                          [&ed] { return ed.MasterParamOn(kPinkTrimOn); }),
                     "master", 39);
  m.lufsMatch = Add(new PillControl(L.lufsMatch, "LUFS MATCH", kLufsMatch, [&ed] { return ed.MasterParamOn(kLufsMatch); },
                                    [&ed] { ed.SetMasterParam(kLufsMatch, ed.MasterParamOn(kLufsMatch) ? 0.0f : 1.0f); },
                                    [&ed] { return ed.MasterParamOn(kPinkTrimOn); }),
                    "master", 40);
  m.pinkMap = Add(new PinkMapControl(L.pinkMap, ed), "master", 41);
  m.mixer = Add(new MixerControl(L.mixer, ed), "master", 42);
  // A null meter source: this fader shows no level. The one below uses the same parameter as the
  // track view's fader, but for the master.
  m.dca = Add(new FaderControl(L.dcaFader, kDca, true, nullptr), "master", 43);
  m.fader = Add(new FaderControl(L.masterFader, kLevelPlane, true, [&vm] { return &vm.masterMeter; }), "master", 44);
  m.bypassAll = Add(new ButtonControl(L.bypassAll, [&vm] { return Plain("BYPASS ALL", vm.allSilenced ? 1 : 0); },
                                      [&ed] { ed.BypassAll(); }),
                    "master", 45);
  // This toggle and the MATCH pill below switch the same parameter. Both read it afresh, so a
  // click on either shows on both.
  m.originalMatch = Add(new ActionControl(L.originalMatch,
                                          [&ed, &vm](NVGcontext* vg, const ui::Rect& r, bool hovered) {
                                            ui::DrawOriginalMatchToggle(vg, r, ed.MasterParamOn(kLufsMatchOriginal),
                                                                        vm.originalMatchText, hovered);
                                          },
                                          [&ed] {
                                            ed.SetMasterParam(kLufsMatchOriginal,
                                                              ed.MasterParamOn(kLufsMatchOriginal) ? 0.0f : 1.0f);
                                          }),
                        "master", 46);
  m.match = Add(new PillControl(L.match, "MATCH", kLufsMatchOriginal, [&ed] { return ed.MasterParamOn(kLufsMatchOriginal); },
                                [&ed] {
                                  ed.SetMasterParam(kLufsMatchOriginal, ed.MasterParamOn(kLufsMatchOriginal) ? 0.0f : 1.0f);
                                },
                                nullptr),
                "master", 46);
  m.gear = Add(new ActionControl(L.gear,
                                 [&ed](NVGcontext* vg, const ui::Rect& r, bool hovered) {
                                   ui::DrawSmallButton(vg, r, "", ed.settingsOpen, hovered, false, 0, true, 0);
                                   ui::DrawGear(vg, r.x + r.w / 2, r.y + r.h / 2,
                                                ed.settingsOpen ? ui::kCyan() : ui::Rgb(176, 179, 185));
                                 },
                                 [&ed] {
                                   // Flipping the flag alone changes nothing on screen; the
                                   // settings group follows only when ApplyPanelVisibility runs.
                                   ed.settingsOpen = !ed.settingsOpen;
                                   ed.ApplyPanelVisibility();
                                 }),
               "master", 47);
  // The card must be attached before the tint slider, which lies on it.
  m.settings = Add(new ActionControl(L.settingsPanel,
                                     [](NVGcontext* vg, const ui::Rect& r, bool) { ui::DrawSettingsCard(vg, r); },
                                     nullptr),
                   "settings");
  m.tint = Add(new BarSliderControl(L.tintSlider, kTrackColourTint, "%.0f %%  EINFÄRBEN", false), "settings", 48);
  // These four edit the master's own parameters. They must not take the route to another track, or
  // a move here could land in whichever track is being viewed.
  for (GsControl* c : {m.trimAmount, m.dca, m.fader, m.tint}) c->paramRedirect = nullptr;

  // ---- EQ view ----
  Add(new UnmaskButtonControl(R(806, 20, 170, 28), vm, [&ed] { return ed.unmaskMenuOpen; },
                              [&ed] {
                                ed.unmaskMenuOpen = !ed.unmaskMenuOpen;
                                ed.ApplyPanelVisibility();
                              }),
      "eq", 49);
  Add(new ActionControl(R(986, 21, 30, 26), &ui::DrawShrinkButton, [&ed] { ed.ShowEqView(false); }), "eq", 50);
  // Undo sits at x 734 and redo at 768, 4 apart with a width of 30. `redo` is captured by value
  // since the loop variable is gone by the time the callbacks run.
  for (const bool redo : {false, true})
    Add(new ButtonControl(R(redo ? 768 : 734, 21, 30, 26),
                          [&ed, redo] {
                            ButtonControlLook look;
                            look.icon = redo ? 2 : 1;
                            look.enabled = ed.UndoPossible(redo);
                            return look;
                          },
                          [&ed, redo] { ed.StepUndo(redo); }),
        "eq", redo ? 52 : 51);
  Add(new FuncLineSliderControl(R(528, 22, 120, 24), [&vm] { return vm.eqState.amount; },
                                [&ed](float amount) {
                                  // Copies the whole shown state, changes one field and commits
                                  // the copy, so the other EQ settings are carried along and the
                                  // commit can go to whichever slot is viewed. The mode control
                                  // below works the same way.
                                  eq::State state = ed.Model().eqState;
                                  state.amount = amount;
                                  ed.CommitViewedEq(state);
                                },
                                1.0f),
      "eq", 53);
  Add(new ButtonControl(R(662, 21, 54, 26), [] { return Plain("FREEZE"); }, [&ed] { ed.FreezeEq(); }), "eq", 54);
  Add(new PhaseControl(R(16, 727, 250, 22), vm,
                       [&ed](int32_t mode) {
                         eq::State state = ed.Model().eqState;
                         state.mode = mode;
                         ed.CommitViewedEq(state);
                       }),
      "eq", 55);
  Add(new EqGraphControl(ui::kEqGraphRect, ed), "eq", 56);
  // Attached after the graph so that it lies above it; its group shows only while a band is
  // selected.
  Add(new EqBandPanelControl(R(26, 86, 352, 164), ed), "eqPanel");
  // Last of the EQ view: the open menu lies over everything else of it.
  Add(new UnmaskMenuControl(
          vm,
          [&ed] {
            ed.unmaskMenuOpen = false;
            ed.ApplyPanelVisibility();
          },
          [&ed](const ui::UnmaskItem& item) { ed.ToggleUnmaskItem(item); }),
      "eqMenu");

  // ---- overlays ----
  hint = Add(new HintControl(ed), "");
  popup = Add(new OverlapPopupControl(ed), "");
  about = Add(new AboutOverlayControl(ed), "");
}

// Runs when the window opens and again after a size or view change. Controls are created on the
// first call only, as a second set would be attached over the first.
void EditorView::Layout()
{
  if (graphics->NControls() == 0) CreateControls();
  const float W = float(graphics->Width()), H = float(graphics->Height());
  const int mode = editor->ViewMode();
  background->Place({0, 0, W, H});
  title->Place(ui::TitleRect(mode, W, H));
  hint->Place({0, 0, W, H});
  popup->Place({0, 0, W, H});
  about->Place({0, 0, W, H});
  if (mode == ui::kMasterView) {
    // Remembered only in the master view, so that the sizes of the track and EQ views do not
    // overwrite the size chosen for the master page.
    editor->Eng().masterWidth = int32_t(W);
    editor->Eng().masterHeight = int32_t(H);
    const ui::MasterLayout L = ui::ComputeMainLayout(W, H);
    MasterControls& m = *master;
    // Must list every member of MasterControls; one left out would stay at its 760 by 740 place
    // when the window grows. Hidden controls are placed too, so they are right as soon as they
    // appear.
    const std::pair<GsControl*, ui::Rect> places[] = {
        {m.pill, L.masterPill},       {m.back, L.back},           {m.takeOver, L.takeOver},
        {m.mode, L.modeSwitch},       {m.learnAll, L.learnAll},   {m.stageAll, L.stageAll},
        {m.resetAll, L.resetAll},     {m.trimOn, L.trimOn},       {m.trimAmount, L.trimAmount},
        {m.lufsMatch, L.lufsMatch},   {m.bypassAll, L.bypassAll}, {m.originalMatch, L.originalMatch},
        {m.match, L.match},           {m.gear, L.gear},           {m.settings, L.settingsPanel},
        {m.tint, L.tintSlider},       {m.pinkMap, L.pinkMap},     {m.mixer, L.mixer},
        {m.dca, L.dcaFader},          {m.fader, L.masterFader}};
    for (const auto& [control, rect] : places) control->Place(rect);
  }
  // Last, because it relies on the controls existing and also marks them all for redrawing in
  // their new places.
  ApplyPanelVisibility();
}

// Derives the visibility of every group from the controller's flags, the tab and the view model,
// without looking at what was shown before. It can be called at any time after the controls exist,
// and has to be called after a change to any of those flags.
void EditorView::ApplyPanelVisibility()
{
  Editor& ed = *editor;
  // The large EQ view wins over both others, and a track opened from the master page wins over the
  // master. With masterActive and eqViewOpen both set, neither the master nor the track view
  // shows.
  const bool masterView = (ed.masterActive || ed.followMaster) && !ed.eqViewOpen && !ed.trackFromMaster;
  const bool trackView = !masterView && !ed.eqViewOpen;
  const int tab = ed.Eng().trackTab;
  const ViewModel& vm = ed.Model();
  // Notes in the controller the peak mode and phase state this pass was built from, since the
  // groups below depend on both.
  ed.shownPeakMode = vm.peakMode;
  ed.phaseKeysShown = vm.phaseState != 0;
  // Group names match as a whole, so "track" does not cover "trackEq", and each needs its own row.
  // In the track view with tab 2 and phaseState 0, "track" and "trackPhase" show while
  // "trackPhaseKeys" stays hidden. A control added under a new group name is not switched until it
  // has a row here.
  const struct {
    const char* group;
    bool shown;
  } rules[] = {{"track", trackView},
               {"trackEq", trackView && tab == 0},
               {"trackSession", trackView && tab == 1},
               {"trackPhase", trackView && tab == 2},
               {"trackPhaseKeys", trackView && tab == 2 && vm.phaseState != 0},
               {"fold", ed.foldOpen && trackView},
               {"foldLufs", ed.foldOpen && trackView && !vm.peakMode},
               {"foldPpm", ed.foldOpen && trackView && vm.peakMode},
               {"master", masterView},
               {"settings", masterView && ed.settingsOpen},
               {"masterBack", masterView && ed.followMaster},
               {"eq", ed.eqViewOpen},
               {"eqPanel", ed.eqViewOpen && ed.selectedBand >= 0},
               {"eqMenu", ed.eqViewOpen && ed.unmaskMenuOpen}};
  // The call takes a hide flag, hence the negation.
  for (const auto& rule : rules) graphics->HideControlGroup(rule.group, !rule.shown);
  // Handled apart from the table because the About page can lie over any view.
  about->Hide(ed.aboutPage == 0);
  // Whatever a hidden control had covered must be painted again, so everything is redrawn rather
  // than just the groups that changed.
  graphics->SetAllControlsDirty();
}

}  // namespace levora
