/*
 * Connects the matrix engine to the host and the editor. Construction declares the parameters and
 * prepares the engine; OnReset adapts it to the host's sample rate. Each processed block takes a
 * parameter snapshot, sets the engine's targets, runs the audio and publishes the meter values,
 * which the editor polls along with the scope ring.
 */
#include "Orbestin.h"

#include <algorithm>
#include <vector>

#include "PanelControl.h"
#include "ParamTable.h"
#include "kit/graphics/IGraphics.h"

using namespace vrenn;

namespace {
constexpr int kEditorWidth = 900;
constexpr int kEditorHeight = 522;
constexpr int kEditorFPS = 30;
}  // namespace

iplug::Config Orbestin::MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIO = "2-2";
  c.pluginName = "KV Orbestin";
  c.productName = "KV Orbestin";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(0, 4, 1);
  c.uniqueID = iplug::FourCC("VrOb");
  c.mfrID = iplug::FourCC("VrHl");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = false;
  c.hasUI = true;
  c.editorWidth = kEditorWidth;
  c.editorHeight = kEditorHeight;
  c.hostResize = true;
  // The limits are 2/3 and twice the default size, so all three share one aspect ratio; change
  // them together.
  c.minWidth = 600;
  c.maxWidth = 1800;
  c.minHeight = 348;
  c.maxHeight = 1044;
  c.vst3Category = "Fx|Spatial";
  c.clapID = "com.kelvara-audio.orbestin";
  c.clapFeatures = {"audio-effect", "stereo", "utility"};
  c.clapDescription = "Mid/side matrix with correlation and balance meters and a vectorscope";
  return c;
}

Orbestin::Orbestin(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig())
{
  DeclareParams();
  // Reset form for 48 kHz until the host tells its rate.
  mEngine.Reset(MatrixEngine::kDefaultSampleRate);
  mEngine.SetRing(&mRing);

  // Both callbacks capture this, so they must not be called after the plug-in is destroyed.
  mMakeGraphicsFunc = [this] {
    return iplug::igraphics::MakeGraphics(*this, kEditorWidth, kEditorHeight, kEditorFPS, 1.f);
  };
  mLayoutFunc = [this](iplug::igraphics::IGraphics* g) {
    LayoutEditor(g, [this] { return mMeter.Load(); }, &mRing);
  };
}

void Orbestin::DeclareParams()
{
  for (int i = 0; i < kNumParams; ++i) {
    const ParamSpec& p = kParamTable[size_t(i)];
    iplug::IParam* param = GetParam(i);
    switch (p.type) {
      case ParamType::Double:
        param->InitDouble(p.name, p.defaultValue, p.minimum, p.maximum, p.step, p.unit);
        break;
      case ParamType::Bool:
        param->InitBool(p.name, p.defaultValue > 0.5, "", 0, "", "off", "on");
        break;
      case ParamType::Enum:
        param->InitEnum(p.name, int(p.defaultValue),
                        std::vector<std::string>(kRoutingTexts.begin(), kRoutingTexts.end()));
        break;
    }
  }
}

void Orbestin::OnReset()
{
  // Reset relies on its caller to enforce the minimum rate.
  const double sr = std::max(GetSampleRate(), kMinSampleRate);
  mEngine.Reset(sr);
  SetLatency(0);
  // A quarter of a second in samples, 12000 at 48 kHz.
  SetTailSize(int(0.25 * sr));
}

void Orbestin::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const int nOut = NOutChansConnected();
  // Without a stereo pair on both sides the outputs are silenced and the engine does not run, so
  // its ramps and the published meter keep their last state.
  if (NInChansConnected() < 2 || nOut < 2) {
    for (int c = 0; c < nOut; ++c) std::fill_n(outputs[c], nFrames, 0.0);
    return;
  }
  // Targets must be set before Process, which only advances the ramps. The first call after a
  // Reset jumps straight to them; later changes glide.
  mEngine.SetParams(MatrixSettings(*this));
  mEngine.Process(inputs, outputs, nFrames);
  // The engine writes only the first two channels, so further ones must be cleared here.
  for (int c = 2; c < nOut; ++c) std::fill_n(outputs[c], nFrames, 0.0);
  mMeter.Store(MeterFromEnergies(mEngine.EnergyLeft(), mEngine.EnergyRight(), mEngine.CrossEnergy(),
                                 mEngine.Peak()));
}

void Orbestin::OnParamChangeUI(int, iplug::EParamSource)
{
  // The cast yields null when no editor is open. Every control is redrawn, whichever parameter
  // changed.
  if (auto* graphics = dynamic_cast<iplug::igraphics::IGraphics*>(GetEditor())) graphics->SetAllControlsDirty();
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new Orbestin(info); }
