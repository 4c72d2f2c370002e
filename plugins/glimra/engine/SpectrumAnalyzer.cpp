#include "SpectrumAnalyzer.h"

#include "GlimraEditor.h"
#include "Diagnostics.h"
#include "RemoteAddress.h"
#include "RemoteFrames.h"
#include "RemotePage.h"
#include "SettingsFiles.h"
#include "kit/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int kEditorWidth = 1100;
constexpr int kEditorHeight = 640;
constexpr const char* kVersionText = "1.11";
std::atomic<bool> gStandalone{false};

// Parameters stored by the chunk versions 4 to 15.
int StoredParamCount(int version)
{
  static const int kCounts[] = {33, 35, 37, 38, 39, 41, 42, 46, 47, 48, 49, 55};
  return kCounts[version - 4];
}
}  // namespace

iplug::Config SpectrumAnalyzer::MakeConfig()
{
  iplug::Config c;
  c.nParams = kGlimraNumParams;
  c.nPresets = 1;
  c.channelIO = "2-2 6-6 8-8 12-12";
  c.pluginName = "KV Glimra";
  c.productName = "KV Glimra";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(1, 0, 11);
  c.uniqueID = iplug::FourCC("Glim");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = true;
  c.hasUI = true;
  c.editorWidth = kEditorWidth;
  c.editorHeight = kEditorHeight;
  c.hostResize = true;
  c.minWidth = 900;
  c.maxWidth = 2600;
  c.minHeight = 540;
  c.maxHeight = 1600;
  c.vst3Category = "Fx|Analyzer";
  c.clapID = "com.kelvara-audio.glimra";
  c.clapFeatures = {"audio-effect", "analyzer", "stereo", "surround"};
  c.clapDescription = "Modular analyser: spectrum, loudness, levels, stereo field and surround";
  return c;
}

void SpectrumAnalyzer::SetStandaloneBuild(bool standalone) { gStandalone.store(standalone); }
bool SpectrumAnalyzer::IsStandaloneBuild() { return gStandalone.load(); }

SpectrumAnalyzer::SpectrumAnalyzer(const iplug::InstanceInfo& info)
    : Plugin(info, MakeConfig()), mAnalysis(std::make_unique<AnalysisState>())
{
  if (IsStandaloneBuild()) {
    const std::string header = ReportHeader(kVersionText, __DATE__ " " __TIME__);
    InstallCrashHandler(CrashReportsFolderPath(), header);
    StartDiagnostics(kVersionText, __DATE__ " " __TIME__);
  }
  DeclareParams();
  for (int idx : {int(kFftSize), int(kChannelFormat), int(kStereoModulesShow)}) OnParamChange(idx);
  if (LoadRemoteCfg(RemoteCfgPath()).enabled) SetRemoteDisplayEnabled(true);
  if (IsStandaloneBuild()) RestoreSession();
  glimra::InstallEditor(*this);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
  // The server's callables reach into this object and the analysis block: it stops first.
  if (mRemote) mRemote->Stop();
  if (IsStandaloneBuild()) StopDiagnostics();
  mRemote.reset();
}

void SpectrumAnalyzer::SetRemoteDisplayEnabled(bool enable)
{
  RemoteCfg cfg = LoadRemoteCfg(RemoteCfgPath());
  if (enable && !mRemote) {
    mRemote = std::make_unique<RemoteDisplayServer>(RemoteDisplayPage(), [this] { return BuildRemoteFrame(); });
    auto levels = std::make_shared<spectrum::Snapshot>();
    mRemote->levelFrameProvider = [this, levels] {
      mAnalysis->CopyLevels(*levels);
      const uint64_t seq = mRemoteFrameCounter.fetch_add(1) + 1;
      return BuildLevelJson(*levels, seq);
    };
    mRemote->changeToken = [this] { return mAnalysis->PublishCount(); };
    mRemote->Start(cfg.port, 16);
  } else if (!enable && mRemote) {
    mRemote->Stop();
    mRemote.reset();
  }
  if (enable != cfg.enabled) {
    cfg.enabled = enable;
    WriteRemoteCfg(RemoteCfgPath(), cfg);
  }
}

std::string SpectrumAnalyzer::BuildRemoteFrame()
{
  auto value = [this](int idx) { return GetParam(idx)->Value(); };
  RemoteFrameSettings settings;
  settings.tilt = value(kSpectrumTilt);
  settings.range = value(kDisplayRange);
  const LoudnessTarget& target = LoudnessTargetRow(value(kLoudnessTarget));
  settings.targetName = target.shortName;
  settings.target = std::string_view(target.shortName) == "CUSTOM" ? value(kCustomTarget) : target.lufs;
  settings.tpLimit = value(kTruePeakLimit);
  settings.vuRef = value(kVuReference);
  const double speed = value(kSpeed);
  settings.speed = std::isfinite(speed) ? int32_t(std::clamp(std::trunc(speed), -1e6, 1e6)) : 1;
  const int32_t port = mRemote ? mRemote->BoundPort() : 0;
  settings.name =
      ShortHostName() + " \xC2\xB7 " + (IsStandaloneBuild() ? "App" : "Plug-in") + " :" + std::to_string(port);

  float maxMomentary = -200.0f, maxShortTerm = -200.0f;
  const DecimatedHistory history = mAnalysis->DecimateHistory(60.0, 120, maxMomentary, maxShortTerm);
  const uint64_t seq = mRemoteFrameCounter.fetch_add(1) + 1;
  const spectrum::Snapshot copy = mAnalysis->CopySnapshot();
  return WriteFullFrameJson(copy, history, maxMomentary, maxShortTerm, settings, seq);
}

void SpectrumAnalyzer::DeclareParams()
{
  const auto& table = GlimraParamTable();
  // "Spectrum Fill" came last to the table; it is declared last but keeps index 47.
  std::vector<int> order;
  for (int i = 0; i < kGlimraNumParams; ++i)
    if (i != kSpectrumFill) order.push_back(i);
  order.push_back(kSpectrumFill);
  for (int i : order) {
    const GlimraParamSpec& p = table[size_t(i)];
    iplug::IParam* param = GetParam(i);
    switch (p.kind) {
      case GlimraParamKind::Number:
        param->InitDouble(p.name, p.defaultValue, p.minimum, p.maximum, p.step, p.label);
        break;
      case GlimraParamKind::List:
        param->InitEnum(p.name, int(p.defaultValue), std::vector<std::string>(p.items.begin(), p.items.end()));
        break;
      case GlimraParamKind::Switch:
        param->InitBool(p.name, p.defaultValue > 0.5, "", 0, "", "off", "on");
        break;
    }
  }
}

void SpectrumAnalyzer::OnParamChange(int paramIdx)
{
  const double v = GetParam(paramIdx) ? GetParam(paramIdx)->Value() : 0.0;
  switch (paramIdx) {
    case kFftSize: mAnalysis->SetRequestedFftSize(FftSizeFromParam(v)); break;
    case kChannelFormat: mChannelFormat.store(int32_t(std::trunc(v)), std::memory_order_relaxed); break;
    case kStereoModulesShow: mAnalysis->SetStereoSource(int32_t(std::clamp(std::trunc(v), 0.0, 2.0))); break;
    default: break;
  }
}

void SpectrumAnalyzer::OnReset() { mAnalysis->RequestRestart(); }

void SpectrumAnalyzer::OnIdle()
{
  if (IsStandaloneBuild()) {
    DiagnosticsHeartbeat();
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastSessionSave > std::chrono::seconds(10)) {
      mLastSessionSave = now;
      SaveSessionFile();
    }
  }
  const int32_t w = mPendingEditorWidth.exchange(0), h = mPendingEditorHeight.exchange(0);
  // The stored size is in editor units; the open editor's window turns it into pixels at its scales.
  if (auto* ui = iplug::igraphics::GetUI(*this); ui && w > 0 && h > 0) ui->Resize(w, h, ui->GetDrawScale());
}

void SpectrumAnalyzer::OnUIClose()
{
  if (IsStandaloneBuild()) SaveSessionFile();
}

std::string SpectrumAnalyzer::SessionFilePath() { return GlimraSettingsPath("standalone-session.dat"); }

void SpectrumAnalyzer::SaveSessionFile() const
{
  const std::string path = SessionFilePath();
  if (path.empty()) return;
  iplug::IByteChunk chunk;
  if (!SerializeState(chunk)) return;
  ReplaceSettingsFile(path, std::string_view(reinterpret_cast<const char*>(chunk.GetData()), size_t(chunk.Size())));
}

void SpectrumAnalyzer::RestoreSession()
{
  const std::optional<std::string> bytes = ReadSettingsFile(SessionFilePath(), kMaxSessionFileBytes);
  if (!bytes || bytes->empty()) return;
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes->data(), int(bytes->size()));
  if (UnserializeState(chunk, 0) < 0) {
    SetDefaults();
    SetLayout(ModuleLayout());
  }
  for (int idx : {int(kFftSize), int(kChannelFormat), int(kStereoModulesShow)}) OnParamChange(idx);
}

void SpectrumAnalyzer::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  mFrameCount.fetch_add(uint64_t(std::max(nFrames, 0)), std::memory_order_relaxed);
  const int nIn = NInChansConnected(), nOut = NOutChansConnected();
  const float rate = float(GetSampleRate());
  const int format = mChannelFormat.load(std::memory_order_relaxed);
  const bool standalone = gStandalone.load(std::memory_order_relaxed);
  int n = 2;
  if (standalone) {
    n = format == 2 ? 6 : format == 3 ? 8 : format == 4 ? 12 : 2;
  } else {
    const int available = nIn >= 12 ? 12 : nIn >= 8 ? 8 : nIn >= 6 ? 6 : 2;
    n = format == 0 ? available : format == 2 ? std::min(6, available) : format == 3 ? std::min(8, available)
                                : format == 4 ? std::min(12, available) : 2;
  }
  const int fromInputs = std::min(n, nIn);
  mAnalysis->PushFrames(size_t(std::max(nFrames, 0)), [&](CaptureFrame& frame, size_t i) {
    frame.sampleRate = rate;
    frame.channelCount = uint8_t(n);
    int ch = 0;
    for (; ch < fromInputs; ++ch) frame.samples[ch] = float(inputs[ch][i]);
    if (nIn == 1) frame.samples[ch++] = frame.samples[0];  // a mono input fills both sides
    for (; ch < 12; ++ch) frame.samples[ch] = 0.0f;
  });
  for (int ch = 0; ch < nOut; ++ch)
    for (int i = 0; i < nFrames; ++i) outputs[ch][i] = !standalone && ch < nIn ? inputs[ch][i] : 0.0;
}

void SpectrumAnalyzer::SetLayout(const ModuleLayout& layout)
{
  std::lock_guard<std::mutex> lock(mLayoutMutex);
  mLayout = layout;
}

ModuleLayout SpectrumAnalyzer::CopyLayout() const
{
  std::lock_guard<std::mutex> lock(mLayoutMutex);
  return mLayout;
}

bool SpectrumAnalyzer::SerializeState(iplug::IByteChunk& chunk) const
{
  const int32_t version = kChunkVersion;
  chunk.Put(&version);
  if (!SerializeEditorSize(chunk)) return false;
  const std::string text = ModuleLayout::ToText(CopyLayout());
  const int32_t length = int32_t(text.size());
  chunk.Put(&length);
  chunk.PutBytes(text.data(), length);
  return SerializeParams(chunk);
}

void SpectrumAnalyzer::SetStored(int idx, double value) { GetParam(idx)->Set(value); }

void SpectrumAnalyzer::SetDefaults()
{
  for (int i = 0; i < kGlimraNumParams; ++i) GetParam(i)->SetToDefault();
}

void SpectrumAnalyzer::Replay()
{
  for (int i = 0; i < kGlimraNumParams; ++i) OnParamChange(i, iplug::kPresetRecall);
}

// Reads count values into parameters first..first+count-1; -1 when one is missing (those read stay set).
int SpectrumAnalyzer::ReadLegacyParams(const iplug::IByteChunk& chunk, int pos, int first, int count)
{
  for (int i = first; i < first + count && pos >= 0; ++i) {
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    if (pos >= 0) SetStored(i, v);
  }
  return pos;
}

int SpectrumAnalyzer::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  int32_t version = 0;
  if (startPos < 0) return -1;
  int pos = chunk.Get(&version, startPos);
  if (pos < 0 || version < 1 || version > kChunkVersion) return -1;

  if (version <= 2) {
    int32_t count = 0;
    pos = chunk.Get(&count, pos);
    if (pos < 0 || count < 0 || count > 24) return -1;
    const int64_t skip = version == 1 ? int64_t(count) * 5 * 4 : 11 * 4 + int64_t(count) * 16 * 4;
    if (int64_t(pos) + skip > chunk.Size()) return -1;
    pos += int(skip);
    SetDefaults();
    pos = ReadLegacyParams(chunk, pos, 0, 3);
    if (pos < 0) return -1;
    SetLayout(ModuleLayout());
    Replay();
    return pos;
  }

  int32_t width = 0, height = 0;
  float scale = 0.0f;
  pos = chunk.Get(&width, pos);
  if (pos >= 0) pos = chunk.Get(&height, pos);
  if (pos >= 0) pos = chunk.Get(&scale, pos);
  if (pos < 0) return -1;
  if (GetEditor()) {
    mPendingEditorWidth.exchange(width);
    mPendingEditorHeight.exchange(height);
  } else if (width > 0 && height > 0 && std::isfinite(scale) && scale > 0.0f) {
    SetEditorSize(width, height, scale);
  }

  if (version == 3) {
    SetDefaults();
    pos = ReadLegacyParams(chunk, pos, 0, 12);
    double choice = 0.0;
    if (pos >= 0) pos = chunk.Get(&choice, pos);
    if (pos >= 0) pos = ReadLegacyParams(chunk, pos, 12, 7);
    if (pos < 0) return -1;
    ModuleLayout layout = ModuleLayout::Empty();
    const double c = std::isfinite(choice) ? std::round(choice) : 0.0;
    LayoutNode::AddModule(layout.root, c == 1.0 ? 1 : 0);
    if (c == 2.0) LayoutNode::AddModule(layout.root, 1);
    SetLayout(layout);
    Replay();
    return pos;
  }

  int32_t length = 0;
  pos = chunk.Get(&length, pos);
  if (pos < 0) return -1;
  // The writer never stores a negative length; such a chunk is not ours.
  if (length < 0) return -1;
  ModuleLayout layout;
  if (length > 0 && int64_t(pos) + length <= chunk.Size()) {
    const std::string text(reinterpret_cast<const char*>(chunk.GetData()) + pos, size_t(length));
    ModuleLayout::Parse(text, layout);
  }
  pos = int64_t(pos) + length <= chunk.Size() ? pos + length : -1;
  SetLayout(layout);
  if (pos < 0) return -1;

  if (version == kChunkVersion) {
    for (int i = 0; i < kGlimraNumParams && pos >= 0; ++i) {
      double v = 0.0;
      pos = chunk.Get(&v, pos);
      if (pos >= 0) SetStored(i, v);
    }
    if (pos >= 0) Replay();
    return pos;
  }
  SetDefaults();
  if (version == 16) {
    int read = 0;
    int last = pos;
    for (int i = 0; i <= 56; ++i) {
      double v = 0.0;
      const int next = chunk.Get(&v, last);
      if (next < 0) break;
      SetStored(i, v);
      last = next;
      ++read;
    }
    if (read < 56) return -1;
    Replay();
    return last;
  }
  pos = ReadLegacyParams(chunk, pos, 0, StoredParamCount(version));
  if (pos < 0) return -1;
  Replay();
  return pos;
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info)
{
  static std::mutex constructionMutex;
  std::lock_guard<std::mutex> lock(constructionMutex);
  return new SpectrumAnalyzer(info);
}
