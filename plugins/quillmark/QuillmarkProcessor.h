#pragma once
// One instance on one track: holds the track's note, its names and colour, its own identity and its project's,
// and keeps them, with the project note and the album membership, in the host project through its state.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>
#include <optional>

namespace kelvara {

namespace album {
class Sync;
}

class QuillmarkProcessor : public juce::AudioProcessor {
public:
  struct Vst3Extensions : juce::VST3ClientExtensions {
    std::vector<juce::String> getCompatibleClasses() const;
  };

  QuillmarkProcessor();
  ~QuillmarkProcessor() override;

  const juce::String getName() const override { return "KV Quillmark"; }
  void prepareToPlay(double, int) override {}
  void releaseResources() override {}
  void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override { juce::ScopedNoDenormals noDenormals; }
  void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override { juce::ScopedNoDenormals noDenormals; }
  void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
  bool supportsDoublePrecisionProcessing() const override { return true; }
  double getTailLengthSeconds() const override { return 0.0; }
  bool acceptsMidi() const override { return false; }
  bool producesMidi() const override { return false; }
  juce::AudioProcessorEditor* createEditor() override;
  bool hasEditor() const override { return true; }
  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override;
  void changeProgramName(int, const juce::String&) override {}
  void getStateInformation(juce::MemoryBlock& destData) override;
  void setStateInformation(const void* data, int sizeInBytes) override;
  // The notes tree of a state, or nothing when the bytes do not read whole as one.
  static std::optional<juce::ValueTree> readState(const void* data, size_t size);
  // JUCE 7.0.5 asks no processor for this; the bundle's module information reads the compatible classes from it.
  Vst3Extensions* getVST3ClientExtensions() { return &vst3Extensions; }
  void updateTrackProperties(const TrackProperties& properties) override;
  bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

  juce::String getNote() const;
  juce::String getTrackName() const;
  juce::String getProjectId() const;
  juce::Colour getTrackColour() const;
  bool hasHostTrackName() const;
  juce::String getDisplayName() const;
  void setNote(const juce::String& text);
  void setTrackName(const juce::String& text);
  void setProjectId(const juce::String& text);

  album::Sync& getSync() { return *sync; }

  // For the registry: the note replaced under the state lock (true when it changed), and the host told afterwards.
  bool replaceNote(const juce::String& text);
  void tellHostStateChanged();

  const juce::String instanceId;  // never changes, never stored

private:
  std::shared_ptr<album::Sync> sync;
  Vst3Extensions vst3Extensions;
  mutable std::mutex stateMutex;
  juce::String note, hostTrackName, trackName, projectId;
  juce::Colour trackColour;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillmarkProcessor)
};

// The one synchroniser of the process, alive while some processor holds it.
std::shared_ptr<album::Sync> getSharedSync();

}  // namespace kelvara
