/*
 * Stores two callbacks in the plug-in: one creates the graphics, the other fills them with fonts,
 * a single full-size view and its key handler.
 */
#include "DuovexEditor.h"

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

void InstallEditor(KVDuovex& plugin)
{
  plugin.mMakeGraphicsFunc = [&plugin] { return ig::MakeGraphics(plugin, 1584, 992, 30, 1.f); };
  plugin.mLayoutFunc = [&plugin](ig::IGraphics* g) {
    // Graphics that already hold a control are left as they are, so a repeated layout call adds no
    // second view or key handler.
    if (g->NControls() > 0) return;
    g->AttachCornerResizer(ig::EUIResizerMode::Scale, false, ig::COLOR_TRANSLUCENT, ig::COLOR_BLACK, ig::COLOR_BLACK,
                           20.f);
    g->LoadFont(kFontTitle, "Michroma-Regular.ttf");
    g->LoadFont(kFontLabel, "Saira-Regular.ttf");
    g->LoadFont(kFontLabelBold, "Saira-SemiBold.ttf");
    g->LoadFont(kFontDigits, "Rajdhani-SemiBold.ttf");
    g->EnableMouseOver(true);
    auto* view = new MainView(ig::IRECT(0.f, 0.f, float(g->Width()), float(g->Height())), &plugin);
    g->AttachControl(view);
    g->SetKeyHandlerFunc([view](const ig::IKeyPress& key, bool isUp) { return HandleEditorKey(*view, key, isUp); });
  };
}

}  // namespace kelvara::ui
