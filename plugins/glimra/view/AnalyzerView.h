#pragma once
// The analyser's whole editor as one control: each tick (the window's per-frame question) pulls the plug-in's state
// and advances the meters from the newest analysis copy, and asks for a frame only when it would look different
// from the last one; the frame draws the header, the module frames or the settings pages from that state. Pointer
// input arrives here too; the view has no keyboard shortcuts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "HitTest.h"
#include "MakerLinks.h"
#include "ModuleMeters.h"
#include "ShownPicture.h"
#include "Snapshot.h"
#include "ViewLayout.h"
#include "ViewState.h"
#include "kit/graphics/IControl.h"
#include "kit/graphics/NanoVGBackend.h"

class SpectrumAnalyzer;
struct NVGcontext;

class AnalyzerView : public iplug::igraphics::IControl {
public:
  AnalyzerView(const iplug::igraphics::IRECT& bounds, SpectrumAnalyzer& plugin);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  // The still parts of the frame, kept as a picture and drawn again only when they change, copied in first.
  bool DrawBackdrop(iplug::igraphics::IGraphics& g) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  // The tick: advances the state to the graphics' clock, then compares it with what the last frame showed.
  bool IsDirty() override;

  void SyncFromPlugin();
  // The view's only way to change a parameter: one host gesture per change.
  void SetParam(int index, double value);
  void ApplyPreset(int index);
  void StepSettingsRow(const HitResult& hit, int delta);
  void RefreshRemoteDisplay();
  // The program's audio status: in full at most once a second, at once with force (device list included).
  void RefreshAudioStatus(int64_t nowNs, bool force);
  void SyncColourEditor();
  void PickColour(float x, float y);
  // The lowest-correlation marks take the current correlation.
  void ResetHeldValues();
  // Advances the meters, the spectrum curve and the band correlation display by one frame of the analysis.
  void UpdateDisplayStates(const spectrum::Snapshot& snapshot, double dt);

  // Display states advanced by the tick (the spectrogram's and stereo spectrum's by their own updates).
  SpectrumCurveState& SpectrumCurve() { return spectrumCurve; }
  SpectrumCurveState& SpectrogramCurve() { return spectrogramCurve; }
  SpectrumCurveState& StereoSpectrumCurve() { return stereoSpectrumCurve; }
  const BandCorrelationDisplay& BandCorrelation() const { return bandCorrelation; }
  const glimra_modules::ModuleMeters& Meters() const { return moduleMeters; }

  const ViewState& State() const { return state; }
  ViewState& MutableState() { return state; }

private:
  // One step of every display state to the graphics' clock.
  void Advance(iplug::igraphics::IGraphics& g);
  PictureSources Sources() const;
  // The goniometer's glow and the spectrogram's and stereo spectrum's pictures, after the display states.
  void UpdatePictures(const spectrum::Snapshot& snapshot, double dt);
  void UpdateSpectrumCurve(const spectrum::Snapshot& snapshot, double dt);
  void UpdateBandCorrelation(const spectrum::Snapshot& snapshot);
  void StoreLayout(const ModuleLayout& layout);
  void ClickAction(const HitResult& hit, float x, float y);
  void SettingsButtonAction();
  void OpenValueEntry(int row, const ViewRect& r);
  void DropMovedModule(float x, float y);
  void ResetHolds();
  void SavePreset(const std::string& typed);
  void RefreshAudioStatusNow();
  void AudioAction(const HitResult& hit);
  // Copies the shared colours into the view, re-reads the editor's colour and writes colours.cfg.
  void CommitColours();
  void ChooseLook(int choice);
  void ColourPageAction(const HitResult& hit);
  void SaveColourSet(const std::string& typed);

  SpectrumAnalyzer& plugin;
  spectrum::Snapshot analysis;  // the newest copy, its storage used again at every tick
  ViewState state;
  glimra_modules::ModuleMeters moduleMeters;
  SpectrumCurveState spectrumCurve, spectrogramCurve, stereoSpectrumCurve;
  BandCorrelationDisplay bandCorrelation;
  double lastBandTime = 0;
  double silenceSeconds = 0;
  float deviceScale = 1;  // device pixels per logical pixel
  std::optional<int64_t> lastFrameTime;
  bool advanced = false;  // stepped since the last frame
  glimra_modules::FrameClockUse clockUse;
  ShownPicture shown;
  // The backdrop (its pixels kept in memory too) and what it was drawn from: the still parts of the state, at a size
  // in pixels and a scale.
  struct BackdropKey {
    ViewState still;
    bool spectrumReadout = false;
    std::array<int, 3> surround{};  // the surround module's still parts follow its channels
    int width = 0, height = 0;
    float scale = 0;
    bool operator==(const BackdropKey&) const = default;
  };
  iplug::igraphics::RetainedPicture backdrop;
  std::vector<uint8_t> backdropPixels;
  // By module kind, x, y, w, h of the painted parts last written into the backdrop's picture, and the first of its
  // rows that the painting reached.
  struct PaintedRegion {
    std::array<int, 4> rect;
    int top;
  };
  std::array<std::optional<PaintedRegion>, kModuleKindCount> paintedRegions;
  std::optional<BackdropKey> backdropKey;
  bool backdropCopied = false;  // this frame's backdrop is in the framebuffer
  std::optional<int64_t> lastAudioRefresh;
  int dragMode = 0;
  int dragRow = -1;
  int moveSource = -1;
  float dragStartX = 0, dragStartY = 0;
  ModuleLayout splitDragLayout = ModuleLayout::Empty();
  SplitterBar splitDragBar;
  int textEntryKind = 0;
  int textEntryParam = -1;
  int lastAverageChoice = 2;
  std::string qrText;
  bool coloursDirty = false;
  bool coloursSynced = false;
};

// One whole frame; the caller saves and restores the NanoVG state around it.
void DrawAnalyzerFrame(NVGcontext* vg, const ViewState& state);
