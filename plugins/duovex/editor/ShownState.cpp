// The view's tick and the record of what a frame shows: a frame is drawn after input (the handlers mark the view)
// or when the values the picture is drawn from differ, as drawn, from those of the last frame.
#include <algorithm>
#include <cmath>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

bool MainView::IsDirty()
{
  plug->UiTick();
  Tick();
  // Input, a new window or size: the kit's flag. Otherwise only a picture that would differ is worth a frame.
  if (IControl::IsDirty()) return true;
  NoteShown(probe);
  return !(probe == shown);
}

void MainView::Tick()
{
  CompareEngine& engine = plug->Engine();
  CorrelationAnalyser& analysis = plug->Analysis();
  // The live analysis measures the bands of the filter being listened to, whatever changed the filter.
  analysis.settings.edges = engine.filter.edges;
  listTop = std::clamp(listTop, 0, std::max(int(engine.rows.size()) - 8, 0));
  if (trimPopoverRow >= 0 && size_t(trimPopoverRow) >= engine.rows.size()) trimPopoverRow = -1;

  // The spinner moves 4 degrees for each waiting row it was shown on at the last tick, as one frame per tick
  // turned it before; it rests while no row waits.
  sourcesValue = std::fmod(sourcesValue + 4.f * float(spinnersShown), 360.f);
  spinnersShown = WaitingRowsShown();

  // The held width curves rise while the Width view shows them with Hold on.
  if (page == 3 && stereoMode == 0 && stereoHold) {
    const BandEnergies energies[2] = {EnergiesOf(analysis.sideA), EnergiesOf(analysis.sideB)};
    for (int side : {0, 1})
      for (int i = 0; i < MixAnalysis::kBands; ++i) {
        const float w = BandBalanceValue(true, energies[side], i);
        float& held = stereoHoldCurves[size_t(side)][size_t(i)];
        if (std::isfinite(w) && (!std::isfinite(held) || w > held)) held = w;
      }
  }
}

void MainView::NoteShown(ShownValues& v) const
{
  v.Clear();
  const CompareEngine& engine = plug->Engine();
  const PresetStore& presets = plug->Presets();
  const Player& player = plug->GetPlayer();

  // What changes without this view's input: the theme another editor set, the preset and banks a restored state
  // brought, the engine's rows and files as the worker prepares them, the settings a state applied.
  v.Note(CurrentThemeIndex());
  v.Note(plug->LiveInput());
  v.Note(presets.CurrentPresetName());
  v.Note(presets.ActiveBank());
  v.Note(double(presets.Banks().size()));
  for (const Bank& bank : presets.Banks()) v.Note(bank.name);

  v.Note(engine.mode);
  v.Note(engine.matching);
  v.Note(engine.basis);
  v.Note(engine.trimA);
  v.Note(engine.trimB);
  v.Note(engine.ReferenceGainDb());
  v.Note(engine.SourceGainDb());
  v.Note(engine.loop);
  v.Note(engine.loopStart);
  v.Note(engine.loopEnd);
  for (double cue : engine.cues) v.Note(cue);
  v.Note(engine.mono);
  v.Note(engine.sampleRate);
  const ListeningFilterSettings& filter = engine.filter;
  v.Note(filter.mode);
  v.Note(filter.band);
  v.Note(filter.slope);
  v.Note(filter.frequency);
  for (double edge : filter.edges) v.Note(edge);
  v.Note(engine.referencePath.native());
  v.Note(engine.referenceError);
  v.NoteIdentity(engine.reference.get());
  v.Note(engine.versionFolder.native());
  v.Note(engine.selected);
  v.Note(double(engine.PendingJobCount()));
  v.Note(engine.liveIntegratedLufs);
  v.Note(double(engine.rows.size()));
  for (size_t i = 0; i < engine.rows.size(); ++i) {
    v.Note(engine.rows[i].path.native());
    v.Note(engine.rows[i].status);
    v.Note(engine.SourceOffset(i));
    v.Note(engine.HasManualOffset(i));
    v.Note(engine.FileTrimDb(i));
    v.NoteIdentity(i < engine.slots.size() ? engine.slots[i].get() : nullptr);
  }

  // The analysis settings (the live pages' buttons and captions) outlive the editor.
  const LiveViewSettings& settings = plug->Analysis().settings;
  v.Note(settings.smoothing);
  v.Note(settings.decay);
  v.Note(settings.peakHold);
  v.Note(settings.averaging);
  v.Note(settings.historyLength);
  v.Note(settings.band);

  // The player's state as published: the clock shows the position to the millisecond, so a moving position is
  // always a new picture.
  v.Note(player.PublishedPlaying());
  v.Note(player.PublishedSide());
  v.Note(double(player.PublishedTimeline()));
  v.Note(double(player.PublishedBPosition()));

  // Values that move by themselves, as drawn: the meters, the spinner, the selected page's live values.
  NoteMeters(v);
  v.Note(sourcesValue);
  switch (page) {
    case 1: NoteSpectrumPage(v); break;
    case 2: NoteDynamicsView(v); break;
    case 3: NoteStereoPage(v); break;
    case 4: NoteCorrelationPage(v); break;
    default: break;  // the Playback and Loudness pages draw only what is noted above
  }
}

}  // namespace kelvara::ui
