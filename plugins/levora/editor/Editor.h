#pragma once
// The editor-side controller of one instance: which view is shown (own track, another track, the Master's page, the
// large EQ view), which slot the controls act on, the size each view asks for, and the routes by which edits reach
// another instance (only through its registry slot). It holds no drawing; the window side attaches to it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine.h"
#include "Layout.h"
#include "ViewModel.h"

namespace levora {

// The timed notice over the editor; the notice control draws it while `visible`.
struct Notice {
  std::string text;
  ui::Rect anchor;
  double expiresAt = 0.0;
  bool visible = false;
};

// Which track's overlap details the pop-up shows; -1 none.
struct OverlapPopupState {
  int32_t slot = -1;
  ui::Rect anchor;
  bool visible = false;
};

// What a push button shows; built anew for every draw and press.
struct ButtonControlLook {
  std::string label;
  bool on = false;
  int tone = 0;  // 1 amber, 2 red, 3 yellow
  bool enabled = true;
  bool big = false;  // the master page's row buttons
  int emphasis = 0;
  std::string sizingText;
  int icon = 0;  // 1 undo arrow, 2 redo arrow, drawn in place of the label
};

constexpr const char* kVersionText = "V1.0.4";
constexpr const char* kBuildText = "2026.12";

class Editor {
public:
  // How the editor reaches its own plug-in.
  class Host {
  public:
    virtual ~Host() = default;
    virtual double GetParamValue(int index) const = 0;
    // Begin, set, end: the host learns of the change.
    virtual void SetParamValue(int index, float value) = 0;
    // view 0 track, 1 master, 2 large EQ view.
    virtual void ResizeEditor(int width, int height, int view) = 0;
    virtual std::string HostApiName() const = 0;
  };

  // Parameter edits of the bound controls go here while another instance's track is shown.
  struct ParamRedirect {
    std::function<bool()> isActive;
    std::function<double(int)> getValue;
    std::function<void(int, double)> setValue;
  };

  // The window side: what the controller asks of an open editor window.
  class Window {
  public:
    virtual ~Window() = default;
    virtual void Layout() = 0;
    virtual void ApplyPanelVisibility() = 0;
    virtual void RedrawAll() = 0;
  };

  static constexpr double kParamHoldSeconds = 0.5;
  static constexpr double kLearnNoticeSeconds = 8.0;
  static constexpr double kEqNoticeSeconds = 5.0;

  Editor(Engine& engine, ViewModel& viewModel, Host& host);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  static void RefreshViewModel(ViewModel& vm, Engine& engine, bool updateMeters, int32_t requestedSlot,
                               int32_t masterSlot);

  // ---- navigation ----
  int32_t ViewedSlot() const;
  int ViewMode() const;
  void RefreshStatus(bool updateMeters);
  void SetFollowMaster(bool on);
  void ShowEqView(bool on);
  void ViewSlot(int32_t slot);
  void StepTrack(int32_t step);
  void ApplyPanelVisibility();
  void RedrawAll();
  void Tick(bool slowTick);
  ui::Size CurrentViewSize() const;

  // ---- values of the viewed slot and the master ----
  bool MasterParamOn(int index) const;
  void SetMasterParam(int index, float value);
  float TargetValue() const;
  // Stores a target for the viewed slot; a typed value is kept as typed, a dragged one snaps to the step.
  void SetTarget(float x, bool snapToStep = true);
  void SetTypedTarget(double typedEffectiveTarget);

  // ---- actions of the controls ----
  bool MasterPillOn() const;
  bool MasterPillEnabled() const;
  void MasterPillClick();
  void ChooseSource(int32_t source);
  void SetViewedParam(int index, float value);
  float ViewedParam(int index) const;
  void LearnTrack(const ui::Rect& anchor);
  void LearnAll(const ui::Rect& anchor);
  void StageTrack();
  void StageAll();
  void ResetTrack();
  void ResetAll();
  void BypassAll();
  void TrimToggle();
  void SetAllPeakMode(bool peak);
  void SetTrackPeakMode(bool peak);
  void DetectTrack();
  void DetectAll();
  ButtonControlLook DetectLook(bool all) const;
  void ToggleMuteGroup();
  void PhaseLearnClick();
  void PolarityFlip();
  // spectral false: the PHASE switch of the viewed track's group.
  void PhaseToggle(bool spectral);
  bool PhaseUsable() const;
  void ResetRunningPeak();
  void StepUndo(bool redo);
  bool UndoPossible(bool redo) const;
  void OpenTrackFromMixer(int32_t slot);
  void OpenPinkMapTrack(int row, int band);
  void OpenWebAddress();
  // The About page's lines: the format and system, the rights line and the format's notices.
  std::vector<std::string> AboutLines() const;

  // ---- EQ edits (own slot through the engine, others through their pending buffer) ----
  static constexpr double kEqEditHoldSeconds = 0.6;
  void CommitViewedEq(const eq::State& state);
  void SetEqStateFor(int32_t slot, const eq::State& state);
  // The edited EQ of a point: another track's entry goes to that track, anything else to the shown EQ.
  void ApplyPointState(int32_t point, const eq::State& state);
  void ToggleUnmaskItem(const ui::UnmaskItem& item);
  void MoveBandToTrack(int32_t point, int32_t targetSlot);
  // The own dynamic bands become static at their typical cut; nothing while another track is shown.
  void FreezeEq();

  // ---- notices ----
  void ShowNotice(const std::string& text, const ui::Rect& anchor, double seconds);
  void ShowLearnNotice(int32_t slot, const ui::Rect& anchor);
  void ShowOverlapPopup(int32_t slot, const ui::Rect& anchor);
  void CloseOverlapPopup();

  // ---- window ----
  void AttachWindow(Window* window);
  bool HasWindow() const { return window != nullptr; }

  Engine& Eng() { return *engine; }
  Registry& Reg() { return engine->Reg(); }
  ViewModel& Model() { return *viewModel; }
  Host& HostLink() { return *host; }
  ParamRedirect& Redirect() { return paramRedirect; }

  // ---- view state ----
  bool masterActive = false;
  bool followMaster = false;
  bool trackFromMaster = false;
  bool eqViewOpen = false;
  bool unmaskMenuOpen = false;
  int32_t selectedBand = -1;
  int32_t eqViewSlot = -1;
  int32_t chosenSlot = -1;
  bool foldOpen = false;
  bool shownPeakMode = true;
  bool phaseKeysShown = false;
  bool settingsOpen = false;
  int32_t aboutPage = 0;
  std::array<float, kNumParams> pendingEditValues{};
  std::array<double, kNumParams> pendingEditTimes{};
  eq::State editedEq;
  double eqEditHoldUntil = 0.0;
  double detectTrackTime = -100.0, detectAllTime = -100.0;
  Notice notice;
  OverlapPopupState overlapPopup;

private:
  int32_t MasterIndex() const;
  bool OtherMasterValid() const;
  void ClearPendingEdits() { pendingEditTimes.fill(0.0); }
  void ResizeForView();
  void RefreshLiveData();
  void KeepHeldEqEdit();
  void RefreshKeyedRows();

  Engine* engine;
  ViewModel* viewModel;
  Host* host;
  Window* window = nullptr;

public:
  // The About page's web address.
  std::string webAddress = "https://kelvara-audio.com";

  ParamRedirect paramRedirect;
};

// The in-use non-master slots, tracks with similar names kept together in the order of their first member.
std::vector<int32_t> SessionTrackOrder(Registry& registry, int32_t ownSlot);

namespace ui {
// The notice after a stopped learn; empty when no track (or the one track) went without signal.
std::string NothingMeasuredNotice(Registry& registry, int32_t slot);
std::string MasterConflictText(Registry& registry, int32_t slot);
// A typed number: a comma reads as a point; nothing when no number was read or it is not finite.
bool ParseTypedNumber(const std::string& text, double& out);
// The stored target that makes the shown (effective) target equal the typed one.
double TargetForTyped(double currentTarget, double effectiveTarget, double typed);
}  // namespace ui

}  // namespace levora
