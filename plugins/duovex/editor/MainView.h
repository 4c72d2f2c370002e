#pragma once
// The whole editor of the mix comparison: one control on a 1584 x 992 design canvas scaled to the view. A frame
// draws every panel, and the panels register the click areas (hit regions) of what they drew; the mouse handlers
// search them from the last drawn to the first. A frame is drawn only when the picture would differ from the last
// one: after input, or when a tick finds other values to show (ShownValues). Drawing steps nothing: what moves by
// itself (the spinner, the held width curves) is stepped by the tick.
#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisFigures.h"
#include "BandStatistics.h"
#include "EditorStyle.h"
#include "PaintedLayer.h"
#include "ShownValues.h"
#include "kit/graphics/IControl.h"
#include "kit/graphics/IGraphics.h"
#include "kit/graphics/IPopupMenu.h"

class KVDuovex;

namespace kelvara {
class MixAnalysis;
struct ListeningFilterSettings;
}

namespace kelvara::ui {

using HitAction = std::function<void(float x, float y, const ig::IMouseMod& mod)>;

struct HitRegion {
  ig::IRECT rect;
  HitAction action;
};

enum DragMode : int32_t { kDragNone = 0, kDragTimelineRange, kDragCueMarker, kDragBandEdge, kDragTrim, kDragSourceTrim };

struct DragState {
  int32_t mode = kDragNone;
  ig::IRECT area;
  double base = 0.0;
  double span = 1.0;
  double extra = 0.0;
  float startPos = 0.f;
  float lastX = 0.f;
  int32_t target = -1;
  double startValue = 0.0;
};

struct Segment {
  std::string label;
  float width;
};

// A time axis handed to the cue overlay: rectangle in view units, seconds at its left edge and across it, and
// what host-side seeks started on it add.
struct Timeline {
  ig::IRECT rect;
  double start = 0.0;
  double span = 1.0;
  double extra = 0.0;
};

// A plot panel of a page: its rectangle and the side it shows (0 A, 1 B, 2 both).
struct PlotPanel {
  ig::IRECT rect;
  int side;
};

class MainView final : public ig::IControl {
public:
  MainView(const ig::IRECT& bounds, KVDuovex* plugin);

  void OnMouseDown(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const ig::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const ig::IMouseMod& mod, float delta) override;
  void OnPopupMenuSelection(ig::IPopupMenu* menu, int valIdx) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void Draw(ig::IGraphics& g) override;
  // Runs the plug-in's UI tick and the view's own (Tick); true after input or when the picture would differ from
  // the last frame.
  bool IsDirty() override;

  // ---- Tick and what the picture shows -----------------------------------------------------------------------------
  // Once per frame tick, before a frame may be drawn: keeps the list scroll and the trim popover within the rows,
  // hands the filter's band edges to the live analysis, turns the spinner of waiting rows and raises the held width
  // curves while the Width view shows them.
  void Tick();
  // Notes, as drawn, what a frame shows of the values that change without this view's input: engine, presets,
  // player, theme, meters, the spinner and the selected page's live values.
  void NoteShown(ShownValues& v) const;
  // Rows of the version list now shown with a spinner (waiting, neither side A's file nor the selected one).
  int WaitingRowsShown() const;

  // ---- Frame -----------------------------------------------------------------------------------------------------
  void AddHitRegion(const ig::IRECT& rect, HitAction action);
  void MoveSelection(int step);
  void BeginBankRename(int bank);
  void AddFiles(const std::vector<std::string>& paths);
  void OnAddFileChosen(const std::string& path);
  void DrawPageTabs(ig::IGraphics& g);

  // Design units to view units.
  float X(float x) const { return GetRECT().L + x * scale; }
  float Y(float y) const { return GetRECT().T + y * scale; }
  float S(float length) const { return length * scale; }
  ig::IRECT R(float l, float t, float r, float b) const { return ig::IRECT(X(l), Y(t), X(r), Y(b)); }
  // A design line width; exactly 1 stays one pixel at every scale.
  float LineWidth(float width) const;
  // A text style in a font of the editor at a design size.
  ig::IText Style(const char* font, float size, const ig::IColor& colour, ig::EAlign align = ig::EAlign::Near) const;

  // ---- Drawing primitives ------------------------------------------------------------------------------------------
  void DrawSegmentedSelector(ig::IGraphics& g, float x, float y, float height, const std::vector<Segment>& segments,
                             int selected, std::function<void(int)> action, bool enabled);
  void DrawToggle(ig::IGraphics& g, float x, float y, const char* caption, bool on, std::function<void(bool)> action);
  void DrawFittedText(ig::IGraphics& g, const ig::IText& style, const std::string& text, const ig::IRECT& rect);
  void DrawScaleLabels(ig::IGraphics& g, const ig::IRECT& plot, double top, double bottom, double step,
                       const char* format, bool zeroLine);
  static float FrequencyToX(const ig::IRECT& rect, double frequency);
  static double XToFrequency(const ig::IRECT& rect, float x);
  void DrawFileIcon(ig::IGraphics& g, const ig::IRECT& rect, bool plus);
  void DrawFolderIcon(ig::IGraphics& g, const ig::IRECT& rect);
  void DrawTrimFader(ig::IGraphics& g, float x, int side, const ig::IColor& colour);
  void DrawCueOverlay(ig::IGraphics& g, const Timeline& timeline, float markerTop);
  double TimelineSeconds() const;

  // ---- Listening filter panel, band strip and plot helpers ---------------------------------------------------------
  void DrawFilterPanel(ig::IGraphics& g);
  void DrawFilterBands(ig::IGraphics& g, const ig::IRECT& panel);
  void DrawFrequencyAxis(ig::IGraphics& g, const ig::IRECT& rect, bool labels);
  std::vector<PlotPanel> PlotPanels(int viewIndex, float top, float height) const;
  // Paints one curve (and the fill below it) into the plot's layer.
  void DrawSpectrumCurve(PaintedLayer& layer, const ig::IRECT& rect, const MixAnalysis& record,
                         const std::function<float(int)>& value, float topValue, float bottomValue,
                         const ig::IColor& colour, float width, bool fill);
  void DrawTextButton(ig::IGraphics& g, const ig::IRECT& rect, const char* caption, std::function<void()> action,
                      bool enabled);
  void DrawToggleButton(ig::IGraphics& g, const ig::IRECT& rect, const char* caption, std::function<void()> action,
                        bool on);
  void DrawLogoBars(ig::IGraphics& g, float left, float centreY, float size, const ig::IColor& colour);

  // ---- Popup menus -------------------------------------------------------------------------------------------------
  void ShowPresetMenu(const ig::IRECT& rect);
  void ShowFilterPresetMenu(const ig::IRECT& rect);
  void ShowBankMenu(int bank, const ig::IRECT& rect);
  void OnPopupMenuResult(int tag);

  // ---- Title bar, status line, about card --------------------------------------------------------------------------
  void DrawTitleBar(ig::IGraphics& g);
  void DrawStatusLine(ig::IGraphics& g);
  void DrawAboutPanel(ig::IGraphics& g);
  void DrawAboutText(ig::IGraphics& g, float cardX, float cardY, const std::string& text, float size,
                     const ig::IColor& colour, float width, int alignment, const char* font = nullptr);
  void DrawAboutDivider(ig::IGraphics& g, float cardY);
  void DrawTextChip(ig::IGraphics& g, const ig::IColor& colour, const std::string& text, const ig::IRECT& rect);

  // ---- A/B and transport strip -------------------------------------------------------------------------------------
  void DrawTransportStrip(ig::IGraphics& g);
  void DrawButtonFrame(ig::IGraphics& g, const ig::IRECT& rect, bool active, const ig::IColor& activeColour);

  // ---- Sources column, file level popover, settings and auto sync ---------------------------------------------------
  void DrawSourcesPanel(ig::IGraphics& g);
  void DrawRowTrimFader(ig::IGraphics& g, int row, const ig::IRECT& fader, const ig::IRECT& rowRect);
  // Paints the waveform into the layer, or shows it as kept there.
  void DrawPeakWaveform(ig::IGraphics& g, PaintedLayer& layer, const std::vector<float>& overviewMin, const std::vector<float>& overviewMax,
                        double duration, double offset, double windowStart, double windowEnd, const ig::IRECT& rect,
                        const ig::IColor& colour, bool opaque);
  void DrawFileLevelPopover(ig::IGraphics& g);
  void DrawSettingsPanel(ig::IGraphics& g);
  void DrawAutoSyncPanel(ig::IGraphics& g);
  void OpenReferenceDialog();
  void OpenVersionDialog();
  void OpenFolderDialog();
  void OnFolderChosen(const std::string& folder);

  // ---- Playback meters ---------------------------------------------------------------------------------------------
  // What the two meter columns show: peaks per channel (linear, gains applied) and the loudness of each side.
  struct MeterReadings {
    std::array<std::array<float, 2>, 2> peaks{};
    std::array<double, 2> loudness{};
  };
  MeterReadings ReadMeters() const;
  void NoteMeters(ShownValues& v) const;
  void DrawPlaybackMeters(ig::IGraphics& g);
  void DrawLevelMeter(ig::IGraphics& g, float x, int side, const char* caption, const ig::IColor& colour,
                      float peakLeft, float peakRight, double loudness);
  static float MeterY(double level);

  // ---- Analysis area (the pages and the panels over them) ----------------------------------------------------------
  void DrawAnalysisArea(ig::IGraphics& g);
  void DrawPlaybackView(ig::IGraphics& g);
  void DrawLoopRegion(ig::IGraphics& g, const Timeline& timeline);
  // A hint centred in a panel; without a text, the one that says what the measurement waits for.
  void DrawWaitingMessage(ig::IGraphics& g, const ig::IRECT& rect, const char* text);
  static float BandBalanceValue(bool widthMode, const BandEnergies& energies, int band);
  void DrawPlotFrame(ig::IGraphics& g, const ig::IRECT& panel, bool negativeTint, bool frequencyGrid);
  void DrawLoudnessView(ig::IGraphics& g);
  void DrawLoudnessCurve(PaintedLayer& layer, const Timeline& timeline, const std::vector<float>& series, double offset,
                         double gain, const ig::IColor& colour);
  void DrawBandStatistics(ig::IGraphics& g, const PreparedFile* a, const PreparedFile* b, double gainA, double gainB,
                          bool matched);
  void DrawThirdOctaveCurves(ig::IGraphics& g, const std::array<LevelStats, kThirdOctaves>& records,
                             const ig::IColor& colour, int fillAlpha, int edgeAlpha, float medianWidth,
                             const ig::IRECT& panel, double top, double bottom);
  void DrawBandBar(ig::IGraphics& g, const LevelStats& record, float centre, const ig::IColor& colour,
                   const ig::IRECT& panel, double top, double bottom);
  void DrawTextBacking(ig::IGraphics& g, const ig::IText& style, const std::string& text, const ig::IRECT& rect,
                       float extraLeft);
  // The live values of a page as it draws them (curves at their plot's resolution, texts, history points).
  void NoteSpectrumPage(ShownValues& v) const;
  void NoteCorrelationPage(ShownValues& v) const;
  void NoteCorrelationHistory(ShownValues& v) const;
  void NoteStereoPage(ShownValues& v) const;
  void NoteDynamicsView(ShownValues& v) const;
  // Whether the page's plots show a side: Single shows only the side being heard.
  bool PlotsSide(int viewIndex, int side) const;
  void DrawSpectrumPage(ig::IGraphics& g);
  void DrawCorrelationPage(ig::IGraphics& g);
  void DrawCorrelationHistory(ig::IGraphics& g);
  void DrawCorrelationCurve(PaintedLayer& layer, const ig::IRECT& rect, const std::deque<HistoryPoint>& history,
                            double capacity, const ig::IColor& colour);
  void DrawStereoPage(ig::IGraphics& g);
  void DrawScopes(ig::IGraphics& g);
  void DrawScope(ig::IGraphics& g, const ig::IRECT& panel, const MixAnalysis& record, const ig::IColor& colour,
                 const char* title);
  void DrawDynamicsView(ig::IGraphics& g);
  void DrawLiveHistoryCurve(PaintedLayer& layer, const ig::IRECT& rect, const std::deque<HistoryPoint>& history,
                            double capacity, double top, double bottom, const ig::IColor& colour);

  KVDuovex* plug;
  float scale = 1.f;
  std::vector<HitRegion> hitRegions;
  // The painted parts of the last frame in drawing order: the page's, and the version list's waveforms apart, so a
  // page change leaves those as they were kept.
  PaintedLayers painted;
  PaintedLayers paintedRows;
  DragState drag;
  int32_t page = 5;
  std::array<int32_t, 6> viewLayout{1, 2, 2, 2, 2, 2};
  uint8_t loudnessShowMatched = 0;
  uint8_t settingsOpen = 0;
  uint8_t loudnessShowBands = 0;
  int32_t bandStyle = 2;
  int32_t spectrumSelection = 0;
  int32_t stereoMode = 0;
  int32_t correlationSelection = 0;
  int32_t correlationBand = -1;
  uint8_t stereoDiff = 0;
  uint8_t stereoHold = 0;
  uint8_t namingFilterPreset = 0;
  double psrGuideLineDb = 0.0;
  std::array<std::array<float, 240>, 2> stereoHoldCurves{};
  ig::IRECT settingsRect;
  int32_t listTop = 0;
  int32_t bankMenuIndex = -1;
  int32_t renameBank = -1;
  int32_t trimEntry = -1;
  std::array<ig::IRECT, 2> trimRects{};
  std::array<ig::IRECT, 2> trimValueRects{};
  int32_t trimPopoverRow = -1;
  ig::IRECT trimPopoverRect;
  ig::IRECT trimPopoverAnchor;
  ig::IRECT bankNameRect;
  float sourcesValue = 0.f;  // spinner angle of waiting rows, degrees; the k-th spinner drawn turns 4 k further
  int32_t spinnersShown = 0;  // waiting rows shown at the last tick: the angle moves 4 degrees for each
  ig::IRECT sourcesListRect;
  std::unique_ptr<ig::IPopupMenu> menu;
  std::vector<std::filesystem::path> menuPaths;
  ig::WDL_String dialogFileName, dialogFolder, dialogDirectory;
  std::array<float, 4> aboutCard{};
  uint8_t aboutOpen = 0;

private:
  ShownValues shown;  // what the last frame drew
  ShownValues probe;  // what the next one would draw, noted by IsDirty
  void ClearDrag() { drag = DragState(); }
  void OpenTextEntry(const ig::IText& style, const ig::IRECT& rect, const std::string& text, int length);
  void SetFilterAndEdges(const ListeningFilterSettings& settings);
  friend void BindAction(MainView& view, const ig::IRECT& rect, std::function<void()> action);
};

// A region that runs the action on any press but one with the right button.
void BindAction(MainView& view, const ig::IRECT& rect, std::function<void()> action);

// The editor's key handler: Space (the program only), the arrows.
bool HandleEditorKey(MainView& view, const ig::IKeyPress& key, bool isUp);

// Moves each channel towards white by factor - 1 (factor >= 1) or scales it down (factor < 1).
ig::IColor ScaleColour(const ig::IColor& colour, double factor);
// A filled arrowhead on a circle at an angle (0 up, clockwise), pointing clockwise; unit is the design scale.
void DrawArcArrowHead(ig::IGraphics& g, float cx, float cy, float radius, float angleDeg, const ig::IColor& colour,
                      float unit);

// Shortens text with "…" until it fits the width; empty when not even that fits.
std::string FitText(ig::IGraphics& g, const ig::IText& style, const std::string& text, float width);

}  // namespace kelvara::ui

namespace kelvara {
// The format must convert exactly one double (a '%' may be written as "%%"); any other gives an empty text.
std::string FormatNumber(const char* format, double value);
// A source row's number as its list shows it: "01" for the first row.
std::string FormatRowNumber(size_t row);
std::string FormatClock(double seconds);
std::string FormatClockShort(double seconds);
std::string FormatFrequency(double hz);
}  // namespace kelvara
