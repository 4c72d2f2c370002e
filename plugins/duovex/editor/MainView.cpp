// The frame of the editor: scale, background, painter order, page tabs and the hit-region list.
#include "MainView.h"

#include <algorithm>

#include "Duovex.h"

namespace kelvara::ui {

// Sets up and paints a whole frame. Draw first fixes the scale, notes the values shown and empties
// the lists of the last frame, then calls the painters from back to front. Each painter registers
// its regions as it draws, mostly through BindAction, so painting order also decides which region
// gets a press.
MainView::MainView(const ig::IRECT& bounds, KVDuovex* plugin) : ig::IControl(bounds), plug(plugin)
{
  SetCurrentThemeIndex(plug->Presets().GetSettings().theme);
}

// The reciprocal cancels the scale the graphics context applies; without a context or a positive
// scale, 1 is returned.
float MainView::LineWidth(float width) const
{
  if (width == 1.f) {
    const ig::IGraphics* g = GetUI();
    return g && g->GetTotalScale() > 0.f ? 1.f / g->GetTotalScale() : 1.f;
  }
  return width * scale;
}

ig::IText MainView::Style(const char* font, float size, const ig::IColor& colour, ig::EAlign align) const
{
  return ig::IText(size * scale, colour, font, align, ig::EVAlign::Middle);
}

void MainView::AddHitRegion(const ig::IRECT& rect, HitAction action) { hitRegions.push_back({rect, std::move(action)}); }

void BindAction(MainView& view, const ig::IRECT& rect, std::function<void()> action)
{
  view.AddHitRegion(rect, [action = std::move(action)](float, float, const ig::IMouseMod& mod) {
    if (!mod.R) action();
  });
}

void MainView::Draw(ig::IGraphics& g)
{
  // Must come first, since X, Y, S, R and Style all use it; a view 792 wide gives 0.5.
  scale = GetRECT().W() / 1584.f;
  // Noted before the painters read the values: one that moves meanwhile differs from the note at the next tick.
  NoteShown(shown);
  hitRegions.clear();
  // Next then hands out the layers in the same order as in the last frame.
  painted.Rewind();
  paintedRows.Rewind();
  g.FillRect(kBackground, GetRECT());
  DrawTitleBar(g);
  DrawPageTabs(g);
  DrawAnalysisArea(g);
  DrawTransportStrip(g);
  DrawSourcesPanel(g);
  // Drawn last, so these panels cover the others and their regions win the press.
  if (settingsOpen) DrawSettingsPanel(g);
  if (aboutOpen) DrawAboutPanel(g);
}

void MainView::DrawPageTabs(ig::IGraphics& g)
{
  static const char* const kPages[6] = {"Playback", "Spectrum", "Dynamics", "Stereo Image", "Correlation", "Loudness"};
  g.FillRect(Colour(19, 32, 41), R(0, 76, 1224, 134));
  for (int i = 0; i < 6; ++i) {
    const float l = 204.f * float(i);
    const ig::IRECT tab = R(l, 76, l + 204, 134);
    g.DrawText(Style(kFontLabel, 27, i == page ? kBrightText : Colour(199, 209, 216), ig::EAlign::Center), kPages[i],
               tab);
    if (i == page) g.FillRoundRect(ThemeA(), R(l + 14, 128, l + 190, 133), S(2.5f));
    if (i > 0) g.DrawLine(Colour(26, 40, 50), tab.L, tab.T, tab.L, tab.B, LineWidth(1));
    BindAction(*this, tab, [this, i] { page = i; });
  }
}

}  // namespace kelvara::ui
