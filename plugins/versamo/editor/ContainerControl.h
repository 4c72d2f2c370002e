#pragma once
// The comparison editor as one control: it draws every page from its view state and turns the pointer, the wheel,
// keys and typed search text into the plug-in's commands. The plug-in's idle tick refreshes the view state and
// advances the deferred browser opening and the RESCAN sequence.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "Drawing.h"

#include "PointerGesture.h"
#include "ViewState.h"
#include "kit/graphics/IControl.h"
#include "kit/graphics/IPopupMenu.h"
#include "kit/graphics/NanoVGBackend.h"
#include "shared/ui/ResizeGripControl.h"

class KVVersamo;

namespace pc {

using ResizeGripControl = kelvara::ui::ResizeGripControl;

enum MenuKind : int32_t { kMenuNone = 0, kMenuEffectChooser = 1, kMenuSlot = 2, kMenuChain = 3 };

class ContainerControl : public iplug::igraphics::IControl {
public:
  ContainerControl(const iplug::igraphics::IRECT& bounds, KVVersamo& plugin);

  // The ground of the page shown, kept at the window's pixels and drawn again only when the page or the size changes.
  bool DrawBackdrop(iplug::igraphics::IGraphics& g) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
  // The editor's key handler: key-down events only.
  bool OnKey(const iplug::igraphics::IKeyPress& key);

  HitResult HitTest(float x, float y) const;
  void UpdateHover(float x, float y);
  // phase as KVVersamo::SetParamFromUI; the value is kept within the bar's range and steps.
  void SetDraggedValue(double value, int phase);

  // ---- Commands ---------------------------------------------------------------------------------------------------
  void OpenBrowser(int chain, int slot);
  void RefreshBrowser();
  void LoadBrowserRow(int row);
  void StartRescan();
  void ShowChainMenu(int chain);
  void ShowSlotMenu(int chain, int slot);
  void ShowEffectChooser(int chain, int slot);

  // ---- Idle tick (UI thread) --------------------------------------------------------------------------------------
  // Fresh values from the plug-in.
  void Refresh();
  // The deferred browser opening and the RESCAN sequence at steady-clock time now.
  void Tick(double now);

  ViewState& View() { return view; }
  const ViewState& View() const { return view; }
  bool AboutOpen() const { return aboutOpen; }
  bool SlotDragActive() const { return gesture.slotDrag; }
  int32_t CurrentMenuKind() const { return menuKind; }
  iplug::igraphics::IPopupMenu* CurrentMenu() const { return menu.get(); }

private:
  void Redraw() { SetDirty(false); }
  void PerformClick(const HitResult& target, const iplug::igraphics::IMouseMod& mod);
  void ShowMenu(int32_t kind, int chain, int slot, std::unique_ptr<iplug::igraphics::IPopupMenu> entries);
  void AnswerSlotMenu(int tag, int chain, int slot);
  void AnswerChainMenu(int tag, int chain);
  void RebuildRows();
  void SearchChanged();
  int32_t SlotStatusAt(int chain, int slot) const;

  KVVersamo& plugin;
  ViewState view;
  bool aboutOpen = false;
  float pointerX = 0, pointerY = 0;
  PointerGesture gesture;
  double dragStartValue = 0;

  std::unique_ptr<iplug::igraphics::IPopupMenu> menu;
  int32_t menuKind = kMenuNone;
  int32_t menuChain = 0, menuSlot = -1;
  bool deferredPending = false;
  int32_t deferredChain = 0, deferredSlot = 0;

  double rescanRequested = 0, rescanFinished = 0;
  bool scanRan = false;
  std::vector<PluginRef> effects;

  struct GroundKey {
    Ground ground;
    int width, height;
    float scale;
    bool operator==(const GroundKey&) const = default;
  };
  iplug::igraphics::RetainedPicture groundPicture;
  std::optional<GroundKey> groundKey;
  bool groundCopied = false;  // by this frame's backdrop: Draw leaves the ground out

  std::array<double, kNumChains> cachedTrimDb{};
  std::array<double, kNumChains> cachedDryWet{1, 1, 1, 1};
};

}  // namespace pc
