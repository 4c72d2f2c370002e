#pragma once
// The gain-staging plug-in: one instance per track, all instances of a host process cooperating through one
// registry under a Master on the sum bus. The class cuts host blocks into engine chunks, keeps the host's bypass and
// "Bypass Gain Staging" equal, polls the track name and colour, runs the engine's idle work and stores the state.
#include <atomic>
#include <memory>
#include <string>

#include "Editor.h"
#include "Engine.h"
#include "ViewModel.h"
#include "kit/core/Plugin.h"
#include "kit/core/RatePace.h"

namespace levora {
class EditorView;
}

class Levora final : public iplug::Plugin {
public:
  static constexpr int kChunkFrames = 256;
  static constexpr int kTrackWidth = 380, kTrackHeight = 724;

  explicit Levora(const iplug::InstanceInfo& info);
  ~Levora() override;

  static iplug::Config MakeConfig();

  void OnReset() override;
  void OnActivate(bool active) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnIdle() override;
  void OnParamChange(int paramIdx, iplug::EParamSource source) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // What the editor reaches through its host interface.
  double GetParamValue(int index) const;
  void SetParameterFromEditor(int index, float value);
  // "VST3" or "CLAP".
  std::string PluginApiName() const;

  levora::Engine& Engine() { return engine; }
  const levora::Engine& Engine() const { return engine; }
  levora::Editor& EditorController() { return editor; }
  levora::ViewModel& Model() { return viewModel; }

  // Sets the size limits of the view (0 track at the stored UI scale, 1 master, 2 EQ at scale 1) and asks the
  // open editor for that size; nothing without an editor window.
  void ResizeEditor(int width, int height, int view);
  void OnUIClose() override;

private:
  class EditorHost;
  void LayoutEditor(iplug::igraphics::IGraphics* graphics);
  void SetTrackSizeLimits(float uiScale);
  iplug::igraphics::IGraphics* Graphics() const;

  void DeclareParams();
  void SyncBypass();
  // The host's track name and colour into the engine and the registry slot.
  void ReadTrackInfo();

  bool lastHostBypass = false;
  bool lastParamBypass = false;
  std::atomic<bool> active{true};
  levora::Engine engine;
  levora::ViewModel viewModel;
  std::unique_ptr<EditorHost> editorHost;
  levora::Editor editor;
  std::unique_ptr<levora::EditorView> view;
  iplug::RatePace editorTicks{1.0 / 30.0}, slowTicks{0.1};
  float chunkBuffers[2][kChunkFrames] = {};
  double lastEngineIdle = -1.0, lastTrackPoll = -10.0;
};
