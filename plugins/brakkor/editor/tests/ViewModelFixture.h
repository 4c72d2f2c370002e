#pragma once
// A generated drum kit on the in-memory document host, analysed, with the view model showing one of its tracks;
// and a live engine behind a realtime link for insert mode.
#include <gtest/gtest.h>

#include "DocumentModel.h"
#include "EditorLayout.h"
#include "GroupSettings.h"
#include "TestSignals.h"
#include "ViewModel.h"
#include "kit/ara/testing/DocumentHost.h"

namespace brakkor::test {

inline constexpr int64_t kKitLength = 3 * 48000;

// Hits every 250 ms from 0.1 s, loud and soft in turn.
inline std::vector<float> KitPattern(float scale)
{
  std::vector<Burst> bursts;
  for (int64_t p = 4800, i = 0; p < kKitLength - 9600; p += 12000, ++i) bursts.push_back({p, i % 2 ? 0.2f : 0.8f});
  std::vector<float> x = Bursts(kKitLength, bursts);
  for (float& v : x) v *= scale;
  return x;
}

// "Kick In", "Kick Out" (group 1), "Snare Top" (group 2) and "Shaker" (no group).
inline std::vector<kvara::testhost::HostTrack> GeneratedKit()
{
  return {{"Kick In", "", "kick-in", 48000.0, {KitPattern(1.0f)}},
          {"Kick Out", "", "kick-out", 48000.0, {KitPattern(0.7f)}},
          {"Snare Top", "", "snare-top", 48000.0, {KitPattern(0.9f)}},
          {"Shaker", "", "shaker", 48000.0, {KitPattern(0.3f)}}};
}

class KitDocument : public ::testing::Test {
protected:
  void SetUp() override
  {
    ui::ComputeEditorLayout(1280, 760);
    auto tracks = GeneratedKit();
    host.AddTracks(tracks);
    Doc().WaitForAnalyses();
    vm.Resolve(&Doc(), Track(0));
    vm.Refresh();
  }
  BrakkorDocumentController& Doc() { return static_cast<BrakkorDocumentController&>(host.Controller()); }
  BrakkorAudioSource* Track(size_t i) { return static_cast<BrakkorAudioSource*>(host.Track(i).source); }
  DrumGroup* Group(size_t t) { return Track(t)->group.load(); }

  kvara::testhost::DocumentHost host{BrakkorFactory()};
  ViewModel vm;
};

// Insert-mode settings kept in two records, as the plug-in's parameters would hold them.
struct FakeLink final : RealtimeLink {
  GroupLevelSettings GetLevelSettings() const override { return level; }
  GroupDetectionSettings GetDetectionSettings() const override { return detection; }
  void SetLevelSettings(const GroupLevelSettings& s) override
  {
    level = s;
    ++writes;
  }
  void SetDetectionSettings(const GroupDetectionSettings& s) override
  {
    detection = s;
    ++writes;
  }
  const LiveEngine& GetLiveEngine() const override { return engine; }

  GroupLevelSettings level;
  GroupDetectionSettings detection;
  LiveEngine engine;
  int writes = 0;
};

}  // namespace brakkor::test
