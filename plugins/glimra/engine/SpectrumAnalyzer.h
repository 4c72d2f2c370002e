#pragma once
// The analyser's plug-in class: 62 parameters, the analysis block with its worker, the module layout, and the
// state chunk that holds editor size, layout text and parameter values.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "AnalysisState.h"
#include "AudioStatus.h"
#include "GlimraParams.h"
#include "ModuleLayout.h"
#include "RemoteDisplayServer.h"
#include "kit/core/Plugin.h"

class SpectrumAnalyzer : public iplug::Plugin {
public:
  static constexpr int32_t kChunkVersion = 17;

  explicit SpectrumAnalyzer(const iplug::InstanceInfo& info);
  ~SpectrumAnalyzer() override;

  static iplug::Config MakeConfig();

  using Plugin::OnParamChange;
  void OnParamChange(int paramIdx) override;
  void OnReset() override;
  void OnIdle() override;
  void OnUIClose() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  void SetLayout(const ModuleLayout& layout);
  // The program's session: the state chunk in standalone-session.dat of the settings folder.
  static std::string SessionFilePath();
  void SaveSessionFile() const;
  ModuleLayout CopyLayout() const;

  AnalysisState& Analysis() { return *mAnalysis; }
  const AnalysisState& Analysis() const { return *mAnalysis; }
  int32_t ChannelFormat() const { return mChannelFormat.load(std::memory_order_relaxed); }
  uint64_t FrameCount() const { return mFrameCount.load(std::memory_order_relaxed); }

  // Switches the remote display on (creates and starts a server on remote.cfg's port) or off, and keeps the
  // choice in remote.cfg. UI thread or constructor only.
  void SetRemoteDisplayEnabled(bool enable);
  // The server while the remote display is on (its port, displays and last error), else null.
  const RemoteDisplayServer* RemoteServer() const { return mRemote.get(); }
  // The full frame of the remote display; the server thread calls it.
  std::string BuildRemoteFrame();

  // The program's audio page: the host's state (device names and channel count only with enumerate), the log of
  // its changes (at most once a second), the choice of input, and the folder of the log and reports. Without the
  // program's host they report no host and do nothing.
  void CollectAudioStatus(AudioHostStatus& status, bool enumerate);
  void LogAudioStatus();
  void SelectAudioInput(const std::string& device, int firstChannel);
  static void OpenLogFolder();

  // Whether this instance is the standalone program's; set by the program before construction.
  static void SetStandaloneBuild(bool standalone);
  static bool IsStandaloneBuild();

private:
  void DeclareParams();
  void SetDefaults();
  void Replay();
  // Sets a parameter from a stored value (constrained; a value that is not finite takes the default).
  void SetStored(int idx, double value);
  void RestoreSession();
  int ReadLegacyParams(const iplug::IByteChunk& chunk, int pos, int first, int count);

  std::unique_ptr<AnalysisState> mAnalysis;
  std::atomic<int32_t> mPendingEditorWidth{0};
  std::atomic<int32_t> mPendingEditorHeight{0};
  std::atomic<int32_t> mChannelFormat{0};
  mutable std::mutex mLayoutMutex;
  ModuleLayout mLayout;
  std::atomic<uint64_t> mFrameCount{0};
  AudioStatusLog mAudioLog;
  int32_t mInputChannelCount = 0;
  std::unique_ptr<RemoteDisplayServer> mRemote;
  std::atomic<uint64_t> mRemoteFrameCounter{0};
  std::chrono::steady_clock::time_point mLastSessionSave = std::chrono::steady_clock::now();
};
