#pragma once
// The drum leveller's plug-in class. As an insert (every CLAP instance, and a VST3 instance no document has bound)
// its host parameters drive the live engine, which reports its look-ahead as latency.
#include <atomic>
#include <string>
#include <vector>

#include "GroupSettings.h"
#include "LiveEngine.h"
#include "ViewModel.h"
#include "kit/ara/AraFactory.h"
#include "kit/core/Plugin.h"

namespace brakkor {
class BrakkorDocumentController;
class BrakkorPlaybackRenderer;
}  // namespace brakkor

namespace brakkor::ui {
struct MeterView {
  float inputDb = -120.0f;
  float outputDb = -120.0f;
  bool inputClip = false;
  bool outputClip = false;
};
}  // namespace brakkor::ui

class Brakkor final : public iplug::Plugin {
public:
  explicit Brakkor(const iplug::InstanceInfo& info);
  ~Brakkor() override;

  void OnReset() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnIdle() override;
  void OnUIOpen() override { SetEditorOpen(true); }
  void OnUIClose() override { SetEditorOpen(false); }

  brakkor::GroupLevelSettings ReadLevelSettings() const;
  brakkor::GroupDetectionSettings ReadDetectionSettings() const;
  // One user gesture to the host, skipped when the value is within 1e-6 of the current one. Plain units.
  void SetParameterFromEditor(int paramIdx, double value);
  // Meter ballistics: falls 1 dB per idle call, jumps up at once, latches clips.
  static void UpdateMeter(bool& changed, float& meterDb, bool& clip, float peak);

  const brakkor::LiveEngine& GetLiveEngine() const { return mEngine; }
  brakkor::RealtimeLink& GetRealtimeLink() { return mLink; }
  brakkor::ui::MeterView GetMeterView() const { return mMeterView; }
  void ResetClips() { mMeterView.inputClip = mMeterView.outputClip = false; }
  const std::string& StatusText() const { return mStatusText; }
  // The status line as the idle hook shows it, for `now` seconds of the steady clock.
  bool RefreshStatusText(double now) { return UpdateStatusText(now); }

  // Binds this instance to a document with roles (once). From then on it reports no latency and, with the
  // playback-renderer role, plays its regions instead of processing its input.
  const kvara::PlugInInstance* BindToAraDocument(kvara::DocumentController* controller, uint32_t knownRoles,
                                                 uint32_t assignedRoles);
  brakkor::BrakkorDocumentController* GetDocument() const;
  // The editor's view model brought up to date with the document and the clip to show; null while the host edits
  // the document.
  brakkor::ViewModel* ResolveEditorTarget();
  brakkor::ViewModel& GetViewModel() { return mViewModel; }
  brakkor::BrakkorEditorView* GetEditorView() const
  {
    return static_cast<brakkor::BrakkorEditorView*>(mAra.GetEditorView());
  }
  brakkor::BrakkorPlaybackRenderer* GetRenderer() const;

  static iplug::Config MakeConfig();

private:
  struct RealtimeLink final : brakkor::RealtimeLink {
    explicit RealtimeLink(Brakkor& plug) : plug(plug) {}
    brakkor::GroupLevelSettings GetLevelSettings() const override { return plug.ReadLevelSettings(); }
    brakkor::GroupDetectionSettings GetDetectionSettings() const override { return plug.ReadDetectionSettings(); }
    void SetLevelSettings(const brakkor::GroupLevelSettings& s) override;
    void SetDetectionSettings(const brakkor::GroupDetectionSettings& s) override;
    const brakkor::LiveEngine& GetLiveEngine() const override { return plug.mEngine; }
    Brakkor& plug;
  };

  void DeclareParams();
  void SetEditorOpen(bool open);
  // Rebuilds the status line at most twice a second; true when it changed.
  bool UpdateStatusText(double now);
  void ParamValues(double* out) const;
  void ProcessInsert(iplug::sample** inputs, iplug::sample** outputs, int nFrames);
  void ProcessRenderer(iplug::sample** outputs, int nFrames);

  brakkor::LiveEngine mEngine;
  RealtimeLink mLink{*this};
  std::atomic<float> mInputPeak{0.0f};
  std::atomic<float> mOutputPeak{0.0f};
  brakkor::ui::MeterView mMeterView;
  bool mEditorOpen = false;
  std::string mStatusText;
  brakkor::ViewModel mViewModel;
  uint64_t mLastRendererBlocks = 0, mLastTotalBlocks = 0;
  double mLastStatusTime = 0.0;  // seconds of the steady clock; 0 before the first text

  // Float copies of the block for the engine, sized on reset.
  std::vector<std::vector<float>> mScratch;
  std::vector<float*> mScratchPtrs;
  // Destroyed first (declared last): unbinding destroys the renderer and view this instance was given.
  kvara::PlugInExtension mAra;
};
