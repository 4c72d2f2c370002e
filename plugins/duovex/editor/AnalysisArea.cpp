// The analysis area: the selected page and the panels placed over it.
#include "MainView.h"

namespace kelvara::ui {

void MainView::DrawAnalysisArea(ig::IGraphics& g)
{
  if (page == 0) DrawPlaybackMeters(g);
  DrawAutoSyncPanel(g);
}

}  // namespace kelvara::ui
