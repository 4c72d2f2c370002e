/*
 * Runs a probe plug-in whose parameters let a host steer the editor and read back what happened.
 * The constructor declares the parameters and stores two functions: one picks the page size when
 * graphics are made, the other fills them with the lamp and the corner resizer. After that OnIdle
 * does the work on each tick, counting it, answering a scale request, then a page switch, and last
 * raising kIdled. Both the graphics function and OnIdle write mFixedPageShown, which records the
 * page in use, so a switch happens just when the parameter differs from it.
 */
#include "EditorProbePlugin.h"

#include "kit/graphics/IGraphics.h"

namespace kvtest::probe {

namespace ig = iplug::igraphics;

namespace {

iplug::Config MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.channelIO = "2-2";
  c.pluginName = "KitEditorProbe";
  c.productName = "KitEditorProbe";
  c.mfrName = "Kelvara Audio";
  c.uniqueID = iplug::FourCC("KEdP");
  c.mfrID = iplug::FourCC("Kelv");
  c.hasUI = true;
  c.editorWidth = kWidth;
  c.editorHeight = kHeight;
  c.hostResize = true;
  c.minWidth = kMinWidth;
  c.maxWidth = kMaxWidth;
  c.minHeight = kMinHeight;
  c.maxHeight = kMaxHeight;
  c.vst3Category = "Fx";
  c.clapID = "com.kelvara-audio.kit-editor-probe";
  return c;
}

ig::IColor Color(const unsigned char (&rgb)[3]) { return ig::IColor(255, rgb[0], rgb[1], rgb[2]); }

class LampControl final : public ig::IControl {
public:
  LampControl() : IControl(ig::IRECT(kLampL, kLampT, kLampR, kLampB), kLit) {}

  void Draw(ig::IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    nvgBeginPath(vg);
    nvgRect(vg, GetRECT().L, GetRECT().T, GetRECT().W(), GetRECT().H());
    nvgFillColor(vg, ig::ToNVGColor(GetValue() > 0.5 ? Color(kLampOn) : Color(kLampOff)));
    nvgFill(vg);
  }
  void OnMouseDown(float, float, const ig::IMouseMod&) override
  {
    SetValueFromUserInput(GetValue() > 0.5 ? 0.0 : 1.0);
  }
};

}  // namespace

EditorProbe::EditorProbe(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig())
{
  GetParam(kLit)->InitBool("Lit", false);
  GetParam(kIdled)->InitBool("Idled", false, "", iplug::IParam::kFlagCannotAutomate);
  GetParam(kIdleTicks)->InitInt("Idle ticks", 0, 0, 1 << 30, "", iplug::IParam::kFlagCannotAutomate);
  GetParam(kOwnThreadTicks)->InitInt("Own-thread ticks", 0, 0, 1 << 30, "", iplug::IParam::kFlagCannotAutomate);
  GetParam(kAskScale)->InitBool("Ask scale", false, "", iplug::IParam::kFlagCannotAutomate);
  GetParam(kFixedPage)->InitBool("Fixed page", false, "", iplug::IParam::kFlagCannotAutomate);
  mMakeGraphicsFunc = [this] {
    // Recorded here too, because an editor may open with the parameter already on; if the flag
    // stayed false, the next idle tick would take that for a switch and resize again.
    mFixedPageShown = GetParam(kFixedPage)->Bool();
    SetEditorHostResize(!mFixedPageShown);
    return mFixedPageShown ? ig::MakeGraphics(*this, kFixedWidth, kFixedHeight, kFPS, 1.f)
                           : ig::MakeGraphics(*this, kWidth, kHeight, kFPS, 1.f);
  };
  mLayoutFunc = [](ig::IGraphics* g) {
    g->SetBackgroundColor(Color(kBackground));
    g->AttachControl(new LampControl());
    g->SetScaleConstraints(kMinScale, kMaxScale);
    g->AttachCornerResizer(ig::EUIResizerMode::Scale);
  };
}

void EditorProbe::OnIdle()
{
  GetParam(kIdleTicks)->Set(GetParam(kIdleTicks)->Value() + 1.0);
  if (std::this_thread::get_id() != mMadeOn) GetParam(kOwnThreadTicks)->Set(GetParam(kOwnThreadTicks)->Value() + 1.0);
  if (auto* g = dynamic_cast<ig::IGraphics*>(GetEditor()); g && GetParam(kAskScale)->Bool()) {
    // Turned off before the resize, so one request gives one resize. With no editor open the
    // request stays on and waits.
    GetParam(kAskScale)->Set(0.0);
    g->Resize(kWidth, kHeight, kAskedScale);
  }
  if (auto* g = dynamic_cast<ig::IGraphics*>(GetEditor()); g && GetParam(kFixedPage)->Bool() != mFixedPageShown) {
    // The two differ here, so flipping the flag matches it to the parameter: turned on, it goes
    // from false to true and the page becomes 150 x 100 at scale 1.
    mFixedPageShown = !mFixedPageShown;
    SetEditorHostResize(!mFixedPageShown);
    g->Resize(mFixedPageShown ? kFixedWidth : kWidth, mFixedPageShown ? kFixedHeight : kHeight, 1.f);
  }
  if (!GetEditor() || GetParam(kIdled)->Bool()) return;
  BeginInformHostOfParamChange(kIdled);
  SetParameterValue(kIdled, 1.0);
  EndInformHostOfParamChange(kIdled);
}

}  // namespace kvtest::probe

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new kvtest::probe::EditorProbe(info); }
