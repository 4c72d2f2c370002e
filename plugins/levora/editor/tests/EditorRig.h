/*
 * Lets tests run the editor and its view model refresh without a real host or window. EditorRig
 * owns the registry, engine, view model and editor; FakeHost passes parameter writes on to the
 * engine and records resize requests, and FakeWindow counts the calls it gets. A test adds tracks,
 * sets parameters and perhaps a master, then calls Refresh and reads vm.
 */
#pragma once
// One own engine with its editor and further tracks as bare registry slots, published the way their owners would;
// the clock is a variable the tests move.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Editor.h"

namespace levora::test {

inline double gEditorNow = 500.0;
inline double EditorClock() { return gEditorNow; }

struct FakeHost : Editor::Host {
  Engine* engine = nullptr;
  struct Resize {
    int width, height, view;
  };
  std::vector<Resize> resizes;
  double GetParamValue(int index) const override { return engine->Param(index); }
  void SetParamValue(int index, float value) override
  {
    engine->StoreParam(index, value);
    // Publishing right after storing lets code that reads the registry see the new value at once.
    engine->PublishParams();
  }
  void ResizeEditor(int width, int height, int view) override { resizes.push_back({width, height, view}); }
  std::string HostApiName() const override { return "VST3"; }
};

struct FakeWindow : Editor::Window {
  int layouts = 0, panels = 0, redraws = 0;
  void Layout() override { ++layouts; }
  void ApplyPanelVisibility() override { ++panels; }
  void RedrawAll() override { ++redraws; }
};

class EditorRig {
public:
  EditorRig()
  {
    SetClockSource(&EditorClock);
    engine = std::make_unique<Engine>(*reg);
    host.engine = engine.get();
    editor = std::make_unique<Editor>(*engine, vm, host);
    reg->SetInstanceName(Own(), "Own");
  }
  ~EditorRig()
  {
    // The editor refers to the engine and the engine to the registry, so they are released in that
    // order.
    editor.reset();
    engine.reset();
    SetClockSource(nullptr);
  }

  int Own() const { return engine->Slot(); }

  // A track of another instance: its published parameters and fields.
  int Track(const std::string& name, int source, bool peakMode = false)
  {
    const int i = reg->Register();
    InstanceSlot& s = reg->slots[i];
    for (int k = 0; k < kNumParams; ++k) s.params[k] = kParamTable[k].defaultValue;
    s.params[kSource] = float(source);
    s.params[kPeakMode] = peakMode ? 1.0f : 0.0f;
    s.source = source;
    s.peakMode = peakMode;
    reg->SetInstanceName(i, name);
    return i;
  }
  void SetParam(int slot, int index, float value)
  {
    if (slot == Own()) {
      host.SetParamValue(index, value);
      return;
    }
    reg->slots[slot].params[index] = value;
    // Some parameters also have a slot field of their own, and both must agree, as code may read
    // either.
    if (index == kSource) reg->slots[slot].source = int32_t(value);
    if (index == kPeakMode) reg->slots[slot].peakMode = value > 0.5f;
    if (index == kBypass) reg->slots[slot].bypass = value > 0.5f;
    if (index == kLockAppliedGain) reg->slots[slot].lockAppliedGain = value > 0.5f;
  }
  void MakeMaster(int slot)
  {
    SetParam(slot, kMasterMode, 1.0f);
    // Master state sits in the parameter, the slot flag and the registry; the refresh reads all
    // three.
    reg->slots[slot].isMaster = 1;
    reg->masterSlot = slot;
  }
  void Refresh(int requested = -1, int master = -1) { Editor::RefreshViewModel(vm, *engine, false, requested, master); }

  // Declared first so that it exists before the engine is built and outlives it.
  std::unique_ptr<Registry> reg = std::make_unique<Registry>();
  std::unique_ptr<Engine> engine;
  ViewModel vm;
  FakeHost host;
  std::unique_ptr<Editor> editor;
};

}  // namespace levora::test
