// The editor's layout and its idle tick: fonts, the one control and the grip, the key handler, the refresh at most
// ten times a second, the deferred browser opening and the RESCAN sequence.
#include "ContainerControl.h"
#include "KVVersamo.h"
#include "kit/graphics/IGraphics.h"

namespace {
constexpr double kRefreshInterval = 0.1;
}

void KVVersamo::LayoutEditor(iplug::igraphics::IGraphics* graphics)
{
  namespace ig = iplug::igraphics;
  if (graphics->NControls() > 0) return;
  // A face that fails to load is replaced by the kit's fallback; the editor still works.
  graphics->LoadFont("Michroma", "Michroma-Regular.ttf");
  graphics->LoadFont("Saira", "Saira-Medium.ttf");
  graphics->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  graphics->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");  // the search field's text entry
  auto* control = new pc::ContainerControl(ig::IRECT(0, 0, float(kEditorWidth), float(kEditorHeight)), *this);
  graphics->AttachControl(control);
  graphics->SetScaleConstraints(kMinScale, kMaxScale);
  graphics->AttachCornerResizer(new pc::ResizeGripControl(graphics->GetBounds(), 22.f), ig::EUIResizerMode::Scale,
                                false);
  graphics->EnableMouseOver(true);
  graphics->SetKeyHandlerFunc([control](const ig::IKeyPress& key, bool isUp) { return !isUp && control->OnKey(key); });
  control->Refresh();
}

void KVVersamo::EditorIdle()
{
  iplug::igraphics::IGraphics* graphics = iplug::igraphics::GetUI(*this);
  if (graphics && mPendingScale > 0.f) {
    graphics->Resize(kEditorWidth, kEditorHeight, mPendingScale);
    mPendingScale = 0.f;
  }
  auto* control = graphics ? dynamic_cast<pc::ContainerControl*>(graphics->GetControl(0)) : nullptr;
  const double now = Now();
  if (control) control->Tick(now);
  if (now - mLastRefresh < kRefreshInterval) return;
  mLastRefresh = now;
  if (control) control->Refresh();
}
