// The document layer on a recording controller: hook order, gathered notices, exceptions kept inside, selections
// and bindings.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kit/ara/AraFactory.h"
#include "kit/ara/testing/DocumentHost.h"

namespace {

using namespace kvara;

class RecordingController final : public DocumentController {
public:
  using DocumentController::DocumentController;
  // Every hook appends to this one list, so a test can compare the order across hooks with a
  // single vector.
  std::vector<std::string> calls;
  bool throwOnUpdate = false;

protected:
  void willBeginEditing() override { calls.push_back("begin"); }
  void didEndEditing() override { calls.push_back("end"); }
  void willNotifyModelUpdates() override { calls.push_back("updates"); }
  bool doRestoreObjectsFromArchive(HostArchiveReader*, const RestoreObjectsFilter&) override { return true; }
  bool doStoreObjectsToArchive(HostArchiveWriter* w, const StoreObjectsFilter&) override
  {
    // The store writes the single byte 7 and returns the writer's own answer, so a failing archive
    // shows up as a failed store.
    const uint8_t b = 7;
    return w->WriteBytes(0, 1, &b);
  }
  void doUpdateAudioSourceContent(AudioSource*, uint32_t) override
  {
    // Throws before the entry is recorded, so a failed update leaves no "content" in calls.
    if (throwOnUpdate) throw std::runtime_error("product fault");
    calls.push_back("content");
  }
  void didEnableAudioSourceSamplesAccess(AudioSource*, bool enable) override
  {
    calls.push_back(enable ? "access on" : "access off");
  }
  void willDestroyAudioSource(AudioSource*) override { calls.push_back("destroy source"); }
};

const FactoryRecord& Factory()
{
  // The record is static because callers get a reference to it. Both lambdas are noexcept: an
  // exception while the controller is constructed would end the process instead of reaching the
  // caller.
  static const FactoryRecord record = {
      3, 5, "test", "Test", "Kelvara Audio", "", "1.0", "test.archive",
      [](const HostInstance& host) noexcept -> DocumentController* { return new RecordingController(host); },
      [](DocumentController* c) noexcept { delete c; }};
  return record;
}

std::vector<testhost::HostTrack> TwoTracks()
{
  // The first track has one channel of 4800 samples, 0.1 s at 48000 Hz. The second has an empty
  // name, two silent channels of 2400 samples and a start of 0.5 s.
  testhost::HostTrack a{"Kick In", "kick.wav", "id-a", 48000.0, {std::vector<float>(4800, 0.5f)}};
  testhost::HostTrack b{"", "snare.wav", "id-b", 48000.0, {std::vector<float>(2400), std::vector<float>(2400)}, 0.5};
  return {a, b};
}

TEST(AraDocument, EditCycleAndNoticesReachTheHostAtTheNextModelUpdate)
{
  testhost::DocumentHost host(Factory());
  auto tracks = TwoTracks();
  host.AddTracks(tracks);
  auto& dc = static_cast<RecordingController&>(host.Controller());
  // Both tracks are added inside one edit: a single begin and end enclose the two "access on"
  // entries.
  EXPECT_EQ(dc.calls, (std::vector<std::string>{"begin", "access on", "access on", "end"}));
  ASSERT_EQ(dc.GetAudioSources().size(), 2u);
  // The start of 0.5 s times 48000 gives sample 24000; the end, 2400, is the length of the track's
  // own audio.
  EXPECT_EQ(tracks[1].region->GetStartInPlaybackSamples(48000.0), 24000);
  EXPECT_EQ(tracks[1].region->GetEndInModificationSamples(), 2400);
  EXPECT_EQ(tracks[1].region->GetRegionSequence(), nullptr);

  // Two notices for the same region must leave as one, with their flags combined by AND. The first
  // carries 30, the second 30 without the bit worth 2, which is 28, and 30 & 28 = 28.
  dc.NotifyPlaybackRegionContentChanged(tracks[0].region, kOnlySignalChanged);
  dc.NotifyPlaybackRegionContentChanged(tracks[0].region, kOnlySignalChanged & ~kNotesUnchanged);
  dc.NotifyAudioModificationContentChanged(tracks[1].modification, kOnlySignalChanged);
  // Notices are only gathered until NotifyModelUpdates; nothing may reach the host before that.
  EXPECT_TRUE(host.TakeNotices().empty());
  EXPECT_TRUE(dc.NotifyModelUpdates());
  const std::vector<testhost::Notice> notices = host.TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  // The modification's notice arrives first although it was raised last, so the order of delivery
  // is not the order of the calls above.
  EXPECT_FALSE(notices[0].region);
  EXPECT_EQ(notices[0].scopeFlags, 30u);
  EXPECT_TRUE(notices[1].region);
  EXPECT_EQ(notices[1].scopeFlags, 28u);  // only what both notices call unchanged
  // The first update emptied the gathered notices, so a second one has nothing to send.
  dc.NotifyModelUpdates();
  EXPECT_TRUE(host.TakeNotices().empty());
}

TEST(AraDocument, ProductExceptionsAndForeignObjectsGiveFailures)
{
  testhost::DocumentHost host(Factory());
  auto tracks = TwoTracks();
  host.AddTracks(tracks);
  auto& dc = static_cast<RecordingController&>(host.Controller());
  dc.throwOnUpdate = true;
  // The hook throws, and the caller must see false rather than the exception.
  EXPECT_FALSE(dc.UpdateAudioSourceContent(tracks[0].source, 0));
  EXPECT_FALSE(dc.EndEditing());  // not editing
  // The pointer is the address of an object that is no audio source. The refusal has to come from
  // the address alone, since reading through it would be undefined.
  EXPECT_FALSE(dc.UpdateAudioSourceContent(reinterpret_cast<AudioSource*>(&host), 0));
  EXPECT_EQ(dc.CreateAudioSource(nullptr, {"x", "y", -1, 48000.0, 1}), nullptr);
  EXPECT_FALSE(dc.DestroyPlaybackRegion(nullptr));
}

TEST(AraDocument, RenderersSelectionsAndBindings)
{
  testhost::DocumentHost host(Factory());
  auto tracks = TwoTracks();
  host.AddTracks(tracks);
  DocumentController& dc = host.Controller();

  PlugInExtension extension;
  // The third argument contains kEditorViewRole, which the second lacks, so the bind is refused.
  // The refusal does not use up the extension's one bind: the next call succeeds.
  EXPECT_EQ(extension.Bind(&dc, kPlaybackRendererRole, kPlaybackRendererRole | kEditorViewRole), nullptr);
  const PlugInInstance* instance = extension.Bind(&dc, kPlaybackRendererRole | kEditorViewRole, kPlaybackRendererRole | kEditorViewRole);
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->playbackRenderer, nullptr);
  ASSERT_NE(instance->editorView, nullptr);
  EXPECT_EQ(extension.Bind(&dc, kPlaybackRendererRole, kPlaybackRendererRole), nullptr);  // once only

  EXPECT_TRUE(dc.AddPlaybackRegionToRenderer(instance->playbackRenderer, tracks[0].region));
  // A region can be in a renderer once; adding it again is refused.
  EXPECT_FALSE(dc.AddPlaybackRegionToRenderer(instance->playbackRenderer, tracks[0].region));
  ViewSelection selection;
  // Only a sequence is selected, no region. The effective regions are then those of that sequence,
  // here the first track's one region.
  selection.regionSequences = {tracks[0].sequence};
  EXPECT_EQ(selection.EffectivePlaybackRegions(dc), std::vector<PlaybackRegion*>{tracks[0].region});
  EXPECT_TRUE(dc.NotifySelection(instance->editorView, selection));

  // Destroying a source takes its regions out of every renderer.
  EXPECT_TRUE(dc.DestroyAudioSource(tracks[0].source));
  EXPECT_TRUE(instance->playbackRenderer->GetPlaybackRegions().empty());

  testhost::MemoryArchive archive;
  EXPECT_TRUE(host.Store(archive));
  EXPECT_EQ(archive.bytes, std::vector<uint8_t>{7});
  // WriteBytes now fails, and its false must travel through doStoreObjectsToArchive back to the
  // host.
  archive.failWrites = true;
  EXPECT_FALSE(host.Store(archive));
}

}  // namespace
