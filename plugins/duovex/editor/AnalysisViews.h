#pragma once
// What the analysis pages share: their palette, which of A and B a page shows, and the position of the player.
#include <utility>
#include <vector>

#include "EditorStyle.h"
#include "PaintedLayer.h"
#include "kit/graphics/IGraphics.h"

namespace kelvara::ui {

class MainView;

inline const ig::IColor kAreaPanel = Colour(22, 34, 44);
inline const ig::IColor kPlotFill = Colour(15, 25, 34);
inline const ig::IColor kSummaryFill = Colour(20, 32, 42);
inline const ig::IColor kSummarySeparator = Colour(36, 51, 62);
inline const ig::IColor kHeaderText = Colour(223, 230, 235);
inline const ig::IColor kNegativeTint = Colour(255, 90, 70, 16);

// Single shows only the side being heard; Dual and Layer show both.
struct VisibleSides {
  bool a = true;
  bool b = true;
};
VisibleSides SidesShown(const MainView& view, int page);
// Side B is being heard.
bool HearingB(const MainView& view);
// Seconds of the player (or, with the live input, of the host's timeline).
double PlayerSeconds(const MainView& view);

// A smooth path through the points (cubic segments), starting with a move or, to continue a path, a line.
void AddSmoothPath(ig::IGraphics& g, const std::vector<std::pair<float, float>>& points, bool startWithMove);

// Points stroked as polylines into a painted layer: a break (a point outside the window, a value missing) ends the
// current run; a run of one point draws nothing, as NanoVG strokes it.
class PolylineRuns {
public:
  PolylineRuns(PaintedLayer& layer, const ig::IColor& colour, float width) : mLayer(layer), mColour(colour), mWidth(width)
  {
  }
  ~PolylineRuns() { Break(); }
  PolylineRuns(const PolylineRuns&) = delete;
  PolylineRuns& operator=(const PolylineRuns&) = delete;

  void Add(float x, float y) { mPoints.push_back({x, y}); }
  void Break()
  {
    if (mPoints.size() > 1) mLayer.Stroke(mPoints, mWidth, mColour);
    mPoints.clear();
  }

private:
  PaintedLayer& mLayer;
  ig::IColor mColour;
  float mWidth;
  ViewPoints mPoints;
};

}  // namespace kelvara::ui
