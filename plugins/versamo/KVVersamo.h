#pragma once
// KV Versamo, the plug-in comparison bench: the plug-in class around the chain engine, its host parameters, idle
// work and saved state.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BlindTest.h"
#include "ChainEngine.h"
#include "kit/core/Plugin.h"

namespace iplug::igraphics {
class IGraphics;
}
namespace pc {
struct ViewState;
class PluginWindow;
}

class KVVersamo final : public iplug::Plugin {
public:
  static constexpr int kEditorWidth = 1000;
  static constexpr int kEditorHeight = 760;
  static constexpr float kMinScale = 0.75f;
  static constexpr float kMaxScale = 2.0f;

  // Loads with pc::LoadPlugin; a plug-in the user did not pick in the browser only from the plug-in folders or the
  // scanned list, and only the file that was checked (pc::AcceptUnpicked).
  explicit KVVersamo(const iplug::InstanceInfo& info);
  // Tests: every load through this loader, wherever the file lies.
  KVVersamo(const iplug::InstanceInfo& info, pc::Loader loader);
  ~KVVersamo() override;

  static iplug::Config MakeConfig();

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override;
  void OnIdle() override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  pc::ChainEngine& Engine() { return mEngine; }
  // Tells the host the engine's compensation when it differs from what the host was told.
  void ReportLatency(int32_t latency);
  float PendingEditorScale() const { return mPendingScale; }
  int AudioChannelCount() const { return mAudioChannels.load(std::memory_order_relaxed); }

  // ---- Editor and its commands (UI thread) ---------------------------------------------------------------------
  void LayoutEditor(iplug::igraphics::IGraphics* graphics);
  // Copies parameters, slots, read-outs, blind test and status into the editor's view; leaves its own fields alone.
  void RefreshViewState(pc::ViewState& view);
  // phase 0 begins the host gesture, 1 sets and sends the value, 2 also ends the gesture, 3 does all of it.
  void SetParamFromUI(int index, double value, int phase);
  void SetMode(int mode);
  void StepRange(double step);
  void StepResponse(int direction);
  void ToggleChainBypass(int chain);
  void ToggleSlotBypass(int chain, int slot);
  // The chain heard in Chain Compare mode; in Rack mode its rack switch flips.
  void SelectChain(int chain);
  // A transient message in the status bar for three seconds.
  void ShowStatus(const char* text);
  const char* StatusText() const { return mStatusText; }
  // After any change of chain contents or slot bypass: new latency to the host, project marked changed.
  void CommitChainChange();
  void RequestViewRefresh() { mLastRefresh = 0.0; }
  // Steady-clock seconds; tests replace the clock.
  void SetClock(std::function<double()> clock) { mClock = std::move(clock); }
  double Now() const { return mClock(); }

  // ---- Blind test, loading, scanning and hosted editor windows (UI thread) ----------------------------------------
  // Starts a blind test when none runs, else reveals it.
  void ToggleBlindTest();
  const pc::BlindTest& Blind() const { return mBlind; }
  bool BlindActive() const { return mBlind.active; }
  // Loads a picked effect into a slot, off the audio thread, and opens its editor window.
  void LoadIntoSlot(int chain, int slot, const pc::PluginRef& ref);
  void RescanPlugins();
  // The installed plug-ins, scanned on first use.
  const std::vector<pc::PluginRef>& GetPlugins();
  bool PluginsScanned() const { return mScanned; }
  // A loaded slot's own editor in a window of its own; an open one comes to the front.
  void OpenPluginEditor(int chain, int slot);
  bool IsPluginEditorOpen(int chain, int slot) const;
  void ClosePluginEditors();
  // Tests scan folders of their own.
  void SetScanner(std::function<std::vector<pc::PluginRef>()> scanner) { mScanner = std::move(scanner); }

private:
  void EditorIdle();
  std::vector<pc::PluginRef> ScanNow() const;
  // What the browser lists, for judging a slot the user did not pick: its scan, or one made now when it has none.
  const std::vector<pc::PluginRef>& ListedPlugins();

  pc::ChainEngine mEngine;
  int32_t mLastReportedLatency = 0;
  float mPendingScale = 0.f;
  std::atomic<int> mAudioChannels{0};
  const char* mStatusText = nullptr;
  double mStatusExpiry = 0.0;
  double mLastRefresh = 0.0;
  std::function<double()> mClock;
  pc::BlindTest mBlind;
  std::vector<pc::PluginRef> mPlugins;
  bool mScanned = false;
  bool mListedForRestore = false;  // mPlugins holds a scan made for a restore, not shown by the browser yet
  std::function<std::vector<pc::PluginRef>()> mScanner;
  bool mLoadingPick = false;  // the load the browser asked for runs
  std::map<int, std::unique_ptr<pc::PluginWindow>> mWindows;
};
