// The view model's refresh and operations on a generated kit and in insert mode: control values with their
// backward ranges and clamps, hit edits, selections, grouping, toggles and the seeks the host is asked for.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "LaneGeometry.h"
#include "ValueText.h"
#include "ViewModelFixture.h"

namespace brakkor::test {
namespace {

using ViewModelOnKit = KitDocument;

TEST_F(ViewModelOnKit, FreshTargetShowsTheClipWithItsRowsAndHits)
{
  EXPECT_DOUBLE_EQ(vm.viewSpan, 3.0);  // min(6 s, clip length)
  EXPECT_DOUBLE_EQ(vm.viewStart, 0.0);
  const auto& s = vm.snapshot;
  EXPECT_EQ(s.trackName, "Kick In");
  EXPECT_EQ(s.groupId, 1);
  EXPECT_EQ(s.memberCount, 2);
  EXPECT_TRUE(s.hintTitle.empty());
  ASSERT_EQ(s.rows.size(), 4u);
  std::vector<std::string> names;
  for (const TrackRow& r : s.rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Kick In", "Kick Out", "Snare Top", "Shaker"}));
  EXPECT_EQ(s.rows.back().group, 0);
  EXPECT_TRUE(s.rows.front().selected);
  EXPECT_EQ(s.hitCount, 11);
  ASSERT_EQ(s.points.size(), 11u);
  ASSERT_EQ(vm.visibleHits.size(), 11u);
  EXPECT_EQ(s.columnsTop.size(), 1174u);
  EXPECT_EQ(s.overview.size(), 1240u);
  // The first hit at 0.1 s of a 3 s view over 1174 px.
  EXPECT_NEAR(s.points[0].x, 78 + 0.1 / (3.0 / 1174), 0.5);
  EXPECT_FALSE(vm.NeedsRedraw());
  Doc().SetGroupLevelSettings(Group(0), GroupLevelSettings{});
  EXPECT_TRUE(vm.NeedsRedraw());
  vm.Refresh();
  ui::ComputeEditorLayout(1400, 760);
  EXPECT_TRUE(vm.NeedsRedraw());  // the plot width changed
  ui::ComputeEditorLayout(1280, 760);
}

TEST_F(ViewModelOnKit, ControlValuesWriteTheGroupWithinTheirRanges)
{
  vm.SetControlValueNormalised(0, 0.0f);
  EXPECT_FLOAT_EQ(Group(0)->detection.sensitivity, 12.0f);  // the slider runs backwards
  vm.SetControlValueNormalised(0, 1.0f);
  EXPECT_FLOAT_EQ(Group(0)->detection.sensitivity, 2.0f);
  vm.SetControlValue(kMaxBoost, 40.0f);
  EXPECT_FLOAT_EQ(Group(0)->level.maxBoost, 18.0f);
  vm.SetControlValue(kTarget, -100.0f);
  EXPECT_FLOAT_EQ(Group(0)->level.target, -30.0f);
  vm.SetControlValue(kOutput, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(Group(0)->level.output, 0.0f);
  vm.ResetControl(kMaxBoost);
  EXPECT_FLOAT_EQ(Group(0)->level.maxBoost, 6.0f);
  EXPECT_FLOAT_EQ(vm.GetControlValue(kRetrigger), Group(0)->detection.retrigger);
  EXPECT_FLOAT_EQ(Group(2)->level.maxBoost, 6.0f);  // other groups untouched

  ViewModel none;
  EXPECT_FLOAT_EQ(none.GetControlValue(0), 6.0f);
  EXPECT_FLOAT_EQ(none.GetControlValue(12), 30.0f);
  EXPECT_FLOAT_EQ(none.GetControlValue(-1), 6.0f);
  EXPECT_FALSE(none.WriteLevel(GroupLevelSettings{}));
}

TEST_F(ViewModelOnKit, HitEditsRoundAndClamp)
{
  vm.SelectHit(2);
  const int64_t pos = vm.visibleHits[2];
  EXPECT_EQ(vm.focusHit, pos);
  vm.NudgeSelectedHitLevel(-0.1f);
  EXPECT_FLOAT_EQ(Group(0)->overrides.at(pos).manualLevel, -0.1f);
  vm.SetSelectedHitLevel(23.8f);
  vm.NudgeSelectedHitLevel(0.5f);
  EXPECT_FLOAT_EQ(Group(0)->overrides.at(pos).manualLevel, 24.0f);
  vm.SetSelectedHitLevel(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(Group(0)->overrides.at(pos).manualLevel, 24.0f);

  vm.SetSelectedHitsAmount(0.456f);
  EXPECT_FLOAT_EQ(Group(0)->overrides.at(pos).levelling, 0.46f);
  EXPECT_FLOAT_EQ(vm.GetControlValue(kLevelling), 0.46f);
  vm.SetSelectedHitsAmount(-0.2f);
  vm.Refresh();
  EXPECT_STREQ(vm.snapshot.controls[kLevelling].caption, "EXPANSION");
  EXPECT_EQ(vm.snapshot.controls[kLevelling].valueText, "\xE2\x88\x92" "20 %");
  EXPECT_EQ(vm.snapshot.controls[kLevelling].secondText, "SELECTION  \xC2\xB7  1 HIT");
  vm.SetSelectedHitsAmount(-2.0f);
  EXPECT_LT(Group(0)->overrides.at(pos).levelling, -1.0f);

  vm.SetSelectedHitsBleed(true);
  vm.Refresh();
  EXPECT_TRUE(vm.snapshot.points[2].bleed);
  EXPECT_EQ(vm.snapshot.bleedCount, 1);
  vm.ResetSelectedHits();
  EXPECT_EQ(Group(0)->overrides.count(pos), 0u);

  // Several dragged hits move together from their own start offsets.
  vm.dragList = {{vm.visibleHits[0], 1.0f}, {vm.visibleHits[1], -23.0f}};
  vm.NudgeDraggedHits(-1.26f);
  EXPECT_FLOAT_EQ(Group(0)->overrides.at(vm.visibleHits[0]).manualLevel, -0.3f);
  EXPECT_FLOAT_EQ(Group(0)->overrides.at(vm.visibleHits[1]).manualLevel, -24.0f);
}

TEST_F(ViewModelOnKit, SelectionsStepsAndBoxes)
{
  vm.StepSelectedHit(+1);
  EXPECT_EQ(vm.focusHit, vm.visibleHits[0]);
  vm.SelectHit(10);
  vm.StepSelectedHit(+1);
  EXPECT_EQ(vm.focusHit, vm.visibleHits[10]);
  vm.StepSelectedHit(-1);
  EXPECT_EQ(vm.focusHit, vm.visibleHits[9]);

  vm.Refresh();
  const ui::HitMarkShape one = ui::ComputeHitMarkShape(vm.snapshot, 3, false);
  EXPECT_EQ(vm.SelectHitsInBox(one.cx - 2, one.cx + 2, one.levelledY + 2, one.levelledY - 2), 1);
  EXPECT_EQ(vm.focusHit, vm.visibleHits[3]);
  EXPECT_TRUE(vm.selection.empty());
  EXPECT_EQ(vm.SelectHitsInBox(0, 2000, 0, 1000), 11);
  EXPECT_EQ(vm.selection.size(), 11u);
  EXPECT_EQ(vm.focusHit, vm.visibleHits[0]);
  vm.Refresh();
  EXPECT_EQ(vm.snapshot.selectionCount, 11);
  EXPECT_TRUE(vm.snapshot.points[5].selected);
  EXPECT_EQ(vm.snapshot.controls[kLevelling].secondText, "SELECTION  \xC2\xB7  11 HITS");

  vm.SelectHit(2);
  vm.ExtendSelectionTo(5);
  EXPECT_EQ(vm.selection, (std::vector<int64_t>{vm.visibleHits[2], vm.visibleHits[3], vm.visibleHits[4],
                                                vm.visibleHits[5]}));
  EXPECT_EQ(vm.focusHit, vm.visibleHits[2]);

  // No hits at all: stepping changes nothing.
  vm.SelectHit(-1);
  {
    std::lock_guard lock(Group(0)->hitMutex);
    Group(0)->hits.clear();
  }
  vm.StepSelectedHit(+1);
  EXPECT_EQ(vm.focusHit, ViewModel::kNone);
}

TEST_F(ViewModelOnKit, RowsSelectAndJoin)
{
  vm.SelectTrackRow(2);
  EXPECT_EQ(vm.target, Track(2));
  EXPECT_DOUBLE_EQ(vm.viewSpan, 0.0);
  vm.Refresh();
  EXPECT_EQ(vm.snapshot.trackName, "Snare Top");
  // The host's choice does not override the track picked in the list until the host picks another clip.
  EXPECT_TRUE(vm.Resolve(&Doc(), Track(0)));
  EXPECT_EQ(vm.target, Track(2));
  vm.SelectTrackRow(9);
  EXPECT_EQ(vm.target, Track(2));

  // Groups 1 and 2 in use: two ungrouped tracks joined land in group 3.
  Doc().SetTrackGroup(Track(1), 2);
  Doc().SetTrackGroup(Track(2), 0);
  vm.Refresh();
  const auto rowOf = [&](size_t t) {
    return int(std::find(vm.tracks.begin(), vm.tracks.end(), Track(t)) - vm.tracks.begin());
  };
  EXPECT_TRUE(vm.JoinTrackRows(rowOf(3), rowOf(2)));
  EXPECT_EQ(Group(2)->id, 3);
  EXPECT_EQ(Group(3), Group(2));
  // Joining onto a grouped row takes that row's group.
  vm.Refresh();
  EXPECT_TRUE(vm.JoinTrackRows(rowOf(3), rowOf(0)));
  EXPECT_EQ(Group(3)->id, 1);
  EXPECT_FALSE(vm.JoinTrackRows(1, 1));
  EXPECT_FALSE(vm.JoinTrackRows(-1, 0));
}

TEST_F(ViewModelOnKit, TogglesAndSeeks)
{
  vm.ToggleSolo();
  EXPECT_EQ(Doc().soloTarget.load(), Group(0));  // automatic scope: the group
  vm.ToggleSolo();
  EXPECT_EQ(Doc().soloTarget.load(), nullptr);
  vm.soloScope = 0;
  vm.ToggleSolo();
  EXPECT_EQ(Doc().soloTarget.load(), Track(0));
  vm.Refresh();
  EXPECT_TRUE(vm.snapshot.trackSoloedInGroup);
  EXPECT_TRUE(vm.snapshot.rows[2].soloedAway);

  struct Case {
    int scope;
    std::function<bool()> bypassed;
  };
  for (const Case& c : {Case{0, [&] { return Track(0)->bypassed.load(); }},
                        Case{1, [&] { return Group(0)->level.bypass; }},
                        Case{2, [&] { return Doc().bypassAll.load(); }}}) {
    vm.bypassScope = c.scope;
    vm.ToggleBypass();
    EXPECT_TRUE(c.bypassed()) << c.scope;
    vm.ToggleBypass();
    EXPECT_FALSE(c.bypassed()) << c.scope;
  }
  const bool phase = Doc().phaseCorrectionEnabled;
  vm.TogglePhaseCorrection();
  EXPECT_NE(Doc().phaseCorrectionEnabled, phase);

  ASSERT_TRUE(vm.CanSeek());
  EXPECT_TRUE(vm.SeekTo(78 + 1174 / 2.0f));
  EXPECT_TRUE(vm.SeekTo(78 + 1174 / 2.0f));  // the same place is asked for once
  EXPECT_TRUE(vm.SeekTo(-500));
  ASSERT_EQ(host.seeks.size(), 2u);
  EXPECT_NEAR(host.seeks[0], 1.5, 1e-9);
  EXPECT_DOUBLE_EQ(host.seeks[1], 0.0);
  vm.CentreViewAt(0.5);
  vm.viewSpan = 1.0;
  vm.CentreViewAt(0.9);
  vm.Refresh();
  EXPECT_DOUBLE_EQ(vm.viewStart, 2.0);  // clamped to the clip's end
}

TEST_F(ViewModelOnKit, HintsWithoutAClip)
{
  ViewModel hint;
  hint.Resolve(&Doc(), nullptr);
  hint.Refresh();
  EXPECT_EQ(hint.snapshot.hintTitle, "SELECT A CLIP");
  EXPECT_EQ(hint.snapshot.hintText, "CLICK AN AUDIO CLIP THAT HAS BRAKKOR AS ARA EXTENSION");
  hint.SelectHit(0);
  hint.StepSelectedHit(1);
  hint.ToggleSolo();
  EXPECT_EQ(Doc().soloTarget.load(), nullptr);
  EXPECT_FALSE(hint.SeekTo(300));
  // A host edit cycle hides the view model.
  Doc().BeginEditing();
  EXPECT_FALSE(hint.Resolve(&Doc(), nullptr));
  Doc().EndEditing();
}

TEST(ViewModelInsert, LiveSettingsGoThroughTheLink)
{
  ui::ComputeEditorLayout(1280, 760);
  FakeLink link;
  link.engine.Reset(48000.0, 1);
  ViewModel vm;
  vm.realtimeLink = &link;
  vm.Resolve(nullptr, nullptr);
  vm.Refresh();
  ASSERT_EQ(vm.snapshot.rows.size(), 1u);
  EXPECT_EQ(vm.snapshot.rows[0].name, "REAL-TIME  \xC2\xB7  INSERT");
  EXPECT_EQ(vm.snapshot.trackName, "INSERT");
  EXPECT_TRUE(vm.snapshot.insertMode);
  EXPECT_FALSE(vm.NeedsRedraw());

  vm.SetControlValueNormalised(0, 0.0f);
  EXPECT_FLOAT_EQ(link.detection.sensitivity, 12.0f);
  EXPECT_TRUE(vm.NeedsRedraw());
  vm.SetControlValue(kTarget, -18.0f);
  EXPECT_FLOAT_EQ(link.level.target, -18.0f);
  vm.ToggleBypass();
  EXPECT_TRUE(link.level.bypass);
  vm.Refresh();
  EXPECT_FLOAT_EQ(vm.snapshot.targetLine, -18.0f);
  EXPECT_TRUE(vm.snapshot.groupBypass);
  // Hit and document edits have nothing to act on.
  vm.NudgeSelectedHitLevel(1.0f);
  EXPECT_FALSE(vm.SeekTo(100));

  // Audio through the engine moves its history: the view model wants a refresh, and the newest column is filled.
  std::vector<float> block(4800, 0.0f);
  test::AddBurst(block, {100, 0.9f});
  float* ptr = block.data();
  link.engine.Process(&ptr, 1, int(block.size()));
  EXPECT_TRUE(vm.NeedsRedraw());
  vm.Refresh();
  EXPECT_GT(*std::max_element(vm.snapshot.columnsTop.begin(), vm.snapshot.columnsTop.end()), 0.5f);
}

// The live window moves on only when the history it draws does: silence and levels below the floor leave the picture
// still however far the history count runs; a hit scrolls it until the hit has left the window.
TEST(ViewModelInsert, LiveWindowMovesOnlyWithWhatItDraws)
{
  ui::ComputeEditorLayout(1280, 760);
  FakeLink link;
  link.engine.Reset(48000.0, 1);
  ViewModel vm;
  vm.realtimeLink = &link;
  vm.Resolve(nullptr, nullptr);
  vm.Refresh();
  struct Step {
    const char* what;
    float hum;  // amplitude of a steady 1 kHz tone
    bool burst;
    int blocks;  // of 0.1 s
    bool redraw;
  };
  const Step steps[] = {{"silence", 0.0f, false, 3, false},
                        {"a tone below the floor", 0.001f, false, 3, false},
                        {"a hit", 0.0f, true, 1, true},
                        {"silence with the hit in the window", 0.0f, false, 1, true},
                        {"silence until the hit has left", 0.0f, false, 45, true},
                        {"silence after the hit has left", 0.0f, false, 3, false}};
  int64_t sample = 0;
  for (const Step& step : steps) {
    for (int b = 0; b < step.blocks; ++b) {
      std::vector<float> block(4800, 0.0f);
      for (float& v : block) v = step.hum * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(sample++) / 48000.0));
      if (step.burst) test::AddBurst(block, {100, 0.9f});
      float* ptr = block.data();
      link.engine.Process(&ptr, 1, int(block.size()));
    }
    EXPECT_EQ(vm.NeedsRedraw(), step.redraw) << step.what;
    vm.Refresh();
    EXPECT_FALSE(vm.NeedsRedraw()) << step.what;
  }
}

TEST(BrakkorValueText, SignedValues)
{
  struct Case {
    float value;
    bool plus;
    int decimals;
    const char* text;
  };
  for (const Case c : {Case{-0.04f, true, 1, "0.0"}, Case{-12.0f, false, 0, "\xE2\x88\x92" "12"},
                       Case{1.25f, true, 1, "+1.3"}, Case{0.0f, true, 1, "0.0"}})
    EXPECT_EQ(FormatSignedValue(c.value, c.plus, c.decimals), c.text) << c.value;
  EXPECT_LE(FormatSignedValue(3e38f, true, 6).size(), 25u);
}

}  // namespace
}  // namespace brakkor::test
