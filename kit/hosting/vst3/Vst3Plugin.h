#pragma once
// A VST3 plug-in instance: component and edit controller (one object or two, connected), main audio buses,
// parameters through the controller, changes to the processor as queue points at their sample offsets.
#include <atomic>
#include <memory>
#include <unordered_map>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "HostedPlugin.h"
#include "Vst3HostContext.h"
#include "Vst3Module.h"
#include "Vst3Objects.h"

namespace kvhost::vst3 {

class Vst3Plugin final : public HostedPlugin, private HostSide {
public:
  Vst3Plugin(std::shared_ptr<Vst3Module> module, const Vst3Module::AudioClass& audioClass);
  ~Vst3Plugin() override;

  int NumInputChannels() const override { return mInChannels; }
  int NumOutputChannels() const override { return mOutChannels; }
  std::vector<ParamInfo> Params() override;
  std::string DoOpenEditor(unsigned long x11Window, double hostScale, int& width, int& height) override;
  void CloseEditor() override;
  bool RestartPending() const override;
  bool HasEditor() override;

private:
  double ToNative(const ParamChange& change) override;
  void DoActivate(const ProcessSetup& setup) override;
  void DoDeactivate() override;
  void DoSelectChannels(int inputs, int outputs) override;
  bool StartProcessing() override;
  bool ProcessBlock(const Block& block) override;
  void StopProcessing() override;
  void DeliverNow(std::span<const NativeChange> changes) override;
  int QueryLatency() override;
  uint32_t QueryTail() override;
  std::vector<std::vector<uint8_t>> DoSaveState() override;
  void DoLoadState(const std::vector<std::vector<uint8_t>>& parts) override;
  void HandleRequests(bool processing) override;
  void HandlePausedRequests() override;
  void DoSetTrackInfo() override;
  void SendPendingToController();
  std::vector<ParamChange> TakeEditsForProcessor() override;

  // HostSide
  void RecordEdit(HostRecord::Edit::Kind kind, ParamID id, double value) override;
  void RecordRestart(int32 flags) override;
  uint32_t AddTimer(uint32_t periodMs, std::function<void()> callback) override;
  void RemoveTimer(uint32_t id) override;
  void CheckMainThread(const char* call) override;
  void EditorResized(int width, int height) override { mEditorResize = {width, height}; }

  void Create(const Vst3Module::AudioClass& audioClass);
  void SetUpBuses();
  void SyncControllerFromComponent();
  bool Process(int frames, int64_t position, const TransportState& transport, float** in32, float** out32,
               double** in64, double** out64);
  void Shutdown();

  std::shared_ptr<Vst3Module> mModule;
  IPtr<HostApplication> mContext;
  IPtr<ComponentHandler> mHandler;
  IPtr<IComponent> mComponent;
  IPtr<IAudioProcessor> mProcessor;
  IPtr<IEditController> mController;
  bool mSeparateController = false;
  IPtr<IConnectionPoint> mComponentPoint, mControllerPoint;
  IPtr<IPlugView> mView;
  IPtr<PlugFrame> mFrame;

  int mInChannels = 0, mOutChannels = 0;
  std::vector<int> mInBusChannels, mOutBusChannels;
  std::vector<ParamID> mParamIds;  // by index
  std::unordered_map<ParamID, int> mParamIndex;

  // Processing, sized in DoActivate.
  IPtr<ParameterChanges> mInChanges, mOutChanges;
  IPtr<EventList> mInEvents, mOutEvents;
  std::vector<AudioBusBuffers> mInBuses, mOutBuses;
  std::vector<std::vector<double>> mSpare;  // silent buffers for auxiliary buses
  std::vector<double*> mSparePtrs;  // 32-bit processing reads them as floats: room enough
  ProcessContext mTransport{};
  // Last value per parameter index that the controller has yet to hear (NaN: none); audio thread writes, the main
  // thread reads once the render is over.
  std::vector<double> mControllerPending;

  std::atomic<int32> mPendingRestart{0};
  std::vector<ParamChange> mEditsForProcessor;  // main thread
};

}  // namespace kvhost::vst3
