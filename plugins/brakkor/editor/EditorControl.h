#pragma once
// The drum leveller's whole editor as one control: it lays out its regions from its own size at every draw and
// event, draws every panel from the view model's snapshot, and turns the pointer, the wheel, keys and typed values
// into the view model's operations (document edits, or the live engine's parameters in insert mode).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ColumnEnvelope.h"
#include "EditorDrawing.h"
#include "ViewModel.h"
#include "kit/graphics/IControl.h"
#include "kit/graphics/NanoVGBackend.h"

namespace brakkor {

namespace ui {
struct MeterView;
}

class EditorControl : public iplug::igraphics::IControl {
public:
  using SnapshotLink = std::function<ViewModel*()>;
  using MeterLink = std::function<ui::MeterView()>;

  EditorControl(const iplug::igraphics::IRECT& bounds, SnapshotLink snapshotLink, MeterLink meterLink,
                std::function<void()> meterResetAction);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  bool OnKeyDown(float x, float y, const iplug::igraphics::IKeyPress& key) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  // The still picture of the window (the frame, the lane's panel and scale) with the lane's plot painted over it:
  // the frame then draws only what lies over them.
  bool DrawBackdrop(iplug::igraphics::IGraphics& g) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  // Every frame while the host plays (the playhead moves), else when something changed.
  bool IsDirty() override;

  int DragMode() const { return dragMode; }
  const std::string& TooltipText() const { return tooltipText; }
  bool AboutOpen() const { return aboutOpen; }
  bool SettingsMenuOpen() const { return settingsMenuOpen; }
  ui::AboutInfo& About() { return about; }

private:
  ViewModel* Begin();
  double Now() const;
  void FollowPlayhead(ViewModel& vm);
  // The snapshot brought up to date for a frame (refreshed, the playhead followed), null without one.
  ViewModel* PrepareFrame();
  // The level line under the pointer, or the one being dragged.
  int ActiveLine() const;
  // The time ruler lit: under the pointer, or a time band being dragged in it.
  bool RulerLit() const;
  void PressMain(ViewModel& vm, float x, float y, const iplug::igraphics::IMouseMod& mod);
  bool PressPhaseWindow(ViewModel& vm, float x, float y);
  void PressLane(ViewModel& vm, float x, float y, const iplug::igraphics::IMouseMod& mod);
  void AmountWrite(ViewModel& vm, float amount);
  float CurrentAmount01(const ViewModel& vm) const;
  void DragLevelLine(ViewModel& vm, float y);
  void SelectTimeBand(ViewModel& vm);
  void OpenEntry(ViewModel& vm, const ui::Rect& box, bool hitLevel);
  void SetMenus(ViewModel& vm, bool phase, bool bypass, bool solo);
  void Redraw() { SetDirty(false); }

  SnapshotLink snapshotLink;
  MeterLink meterLink;
  std::function<void()> meterResetAction;

  int dragMode = 0;
  int dragTarget = -1;
  float pressY = 0, startValue = 0, lastX = 0, bandX0 = 0, bandX1 = 0, bandY0 = 0, bandY1 = 0;
  bool bandIsBox = false;
  float pressX = 0, valuePressX = 0;
  bool seekOnRelease = false;
  int clickedHit = -1;
  bool entryIsHitLevel = false;
  bool barValueShown = false;
  bool settingsButtonHot = false;
  bool settingsMenuOpen = false;
  ui::AboutInfo about;
  ui::EnvelopeLayer laneEnvelope;
  // The backdrop: what its still picture was drawn for, its pixels, and where the painted plot lies in it.
  struct StillKey {
    int width = 0, height = 0;
    float scale = 0, editorWidth = 0, editorHeight = 0, levelFloor = 0;
    bool message = false;
    bool operator==(const StillKey&) const = default;
  };
  iplug::igraphics::RetainedPicture backdrop;
  std::optional<StillKey> stillKey;
  std::vector<uint8_t> stillPixels;
  std::optional<std::array<int, 4>> paintedRegion;
  bool prepared = false, backdropCopied = false;
  bool aboutOpen = false;
  int settingsMenuHotRow = 0;
  int aboutHot = 0;
  std::string tooltipText;
  float tooltipAnchorX = 0, tooltipAnchorY = 0;
  bool rulerHot = false, rulerSelecting = false;
  int hoveredHit = -1;
  int hoveredControl = -1;
  int hoveredFocus = -1, hoveredGroup = -1;
  int hoveredLine = 0, draggedLine = 0;
  bool analyseHot = false, bypassHot = false, soloHot = false, phaseHot = false;
  float pointerX = 0;
  int phaseWindowHotRow = -1, bypassMenuHotRow = -1, soloMenuHotRow = -1;
};

namespace ui {
// The tooltip for a point of the editor, empty where there is none.
std::string TooltipTextAt(const ViewModel::Snapshot& s, float x, float y);
}  // namespace ui

}  // namespace brakkor
