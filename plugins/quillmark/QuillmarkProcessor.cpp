/*
 * Keeps one track's note, names and colour behind stateMutex and moves them between the host's
 * saved state, the process-wide registry and a shared album synchroniser. The constructor lists
 * the instance and takes its project id from the registry; the destructor takes it off the list
 * again. Saving joins the instance's own fields with the registry's project note and the
 * synchroniser's membership in one tree, and loading hands those parts back to their owners.
 * Setters change a field under the lock, release it and then broadcast: no call into the registry
 * or the synchroniser is made with the lock held.
 */
#include "QuillmarkProcessor.h"

#include "AlbumSync.h"
#include "album/AlbumRecords.h"
#include "NotesRegistry.h"
#include "editor/QuillmarkEditor.h"
#include "editor/DisplayConnection.h"
#include "import/ValueTreeStream.h"
#include "vst3/CompatibleClasses.h"
#include "vst3/WrapperMessageThread.h"

namespace kelvara {

namespace {

// These names are the saved format. After a rename, states already stored in host projects would
// read that field as empty.
const juce::Identifier kVersion("version"), kNote("note"), kTrackName("trackName"), kProjectId("projectId"),
    kHostTrackName("hostTrackName"), kTrackColour("trackColour"), kProjectNote("projectNote"),
    kProjectNoteTime("projectNoteTime"), kAlbumPath("albumPath"), kAlbumSong("albumSong"), kAlbumTime("albumTime"),
    kAlbumCopy("albumCopy");

// A missing property gives empty text, so a state without some key loads like one that stored it
// empty.
juce::String Text(const juce::ValueTree& tree, const juce::Identifier& key)
{
  return tree.getProperty(key).toString();
}

}  // namespace

std::vector<juce::String> QuillmarkProcessor::Vst3Extensions::getCompatibleClasses() const
{
  return {kReplacedVst3Class};
}

std::shared_ptr<album::Sync> getSharedSync()
{
  // The lock makes lookup and creation one step, so two instances built at once cannot end up with
  // two synchronisers. The weak pointer does not keep the object alive: it goes with its last
  // holder, and the next call builds a new one.
  static juce::SpinLock lock;
  static std::weak_ptr<album::Sync> current;
  const juce::SpinLock::ScopedLockType guard(lock);
  std::shared_ptr<album::Sync> sync = current.lock();
  if (!sync) {
    sync = std::make_shared<album::Sync>();
    current = sync;
  }
  return sync;
}

QuillmarkProcessor::QuillmarkProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      instanceId(juce::Uuid().toString()),
      sync(getSharedSync())
{
  // Other threads can read the id as soon as the registry lists this instance.
  const juce::String chosen = NotesRegistry::instance().addChoosingProject(*this);
  {
    std::lock_guard lock(stateMutex);
    projectId = chosen;
  }
  // Broadcast only once the project id is stored, so that whoever reads this instance in response
  // finds it set.
  NotesRegistry::instance().broadcast();
  // JUCE's VST3 wrapper would look for messages every millisecond while no editor is open.
  if (wrapperType == wrapperType_VST3) vst3::letWrapperMessageThreadSleep();
}

QuillmarkProcessor::~QuillmarkProcessor()
{
  // The registry was given a reference to this object, so the entry has to go before the members
  // are destroyed.
  NotesRegistry::instance().remove(*this);
  sync.reset();
}

juce::AudioProcessorEditor* QuillmarkProcessor::createEditor()
{
  NotesRegistry::instance().setLastProjectId(getProjectId());
  x11::editorOpening();
  return new QuillmarkEditor(*this);
}

// The index is ignored. The note is trimmed first so that leading blank lines do not give an empty
// name: "\n\nMehr Hall\nleiser" yields "Mehr Hall", cut at 40 characters.
const juce::String QuillmarkProcessor::getProgramName(int)
{
  const juce::String text = getNote().trim();
  if (text.isEmpty()) return "(leer)";
  return text.upToFirstOccurrenceOf("\n", false, false).substring(0, 40);
}

void QuillmarkProcessor::getStateInformation(juce::MemoryBlock& destData)
{
  juce::ValueTree tree("QUILLMARK");
  {
    std::lock_guard lock(stateMutex);
    tree.setProperty(kVersion, 1, nullptr);
    tree.setProperty(kNote, note, nullptr);
    tree.setProperty(kTrackName, trackName, nullptr);
    tree.setProperty(kProjectId, projectId, nullptr);
    if (hostTrackName.isNotEmpty()) tree.setProperty(kHostTrackName, hostTrackName, nullptr);
    // Alpha 0 stands for no colour. The text drops the alpha, so without this test a missing
    // colour would be saved as black, "000000".
    if (trackColour.getAlpha() != 0) tree.setProperty(kTrackColour, trackColour.toDisplayString(false), nullptr);
  }
  // Read after the block above has ended: getProjectId takes the same non-recursive mutex and
  // would deadlock inside it.
  const juce::String project = getProjectId();
  NotesRegistry& registry = NotesRegistry::instance();
  if (const int64_t time = registry.projectNoteTime(project); time > 0) {
    tree.setProperty(kProjectNote, registry.projectNote(project), nullptr);
    tree.setProperty(kProjectNoteTime, juce::String(static_cast<juce::int64>(time)), nullptr);
  }
  const album::AlbumMembership membership = sync->membershipOf(project);
  if (membership.albumPath.isNotEmpty()) {
    tree.setProperty(kAlbumPath, membership.albumPath, nullptr);
    tree.setProperty(kAlbumSong, membership.albumSong, nullptr);
    tree.setProperty(kAlbumTime, juce::String(static_cast<juce::int64>(membership.time)), nullptr);
    bool first = true;
    // Of all instances in the project, the one with the lowest instance id stores the album copy,
    // so it is not repeated in each track's state. With ids "3a", "7c" and "b0", "3a" writes it.
    for (const InstanceInfo& info : registry.snapshot())
      if (info.projectId == project && info.instanceId.compare(instanceId) < 0) first = false;
    if (first) {
      const juce::String copy = sync->albumCopyFor(project);
      if (copy.isNotEmpty()) tree.setProperty(kAlbumCopy, copy, nullptr);
    }
  } else if (membership.time > 0) {
    // A time without a path is kept too, so that loading passes the empty path and its time to
    // restoreMembership.
    tree.setProperty(kAlbumTime, juce::String(static_cast<juce::int64>(membership.time)), nullptr);
  }
  // False makes the stream overwrite what destData held instead of appending to it.
  juce::MemoryOutputStream out(destData, false);
  tree.writeToStream(out);
}

std::optional<juce::ValueTree> QuillmarkProcessor::readState(const void* data, size_t size)
{
  if (!data || size == 0) return std::nullopt;
  // A damaged state is refused whole: the instance keeps its note rather than taking half of one.
  const StreamTree read = readValueTreeStream(data, size);
  if (read.outcome != StreamTree::Outcome::Complete) return std::nullopt;
  // Two type names are accepted for reading; getStateInformation writes the first.
  if (!read.tree.hasType("QUILLMARK") && !read.tree.hasType("NOTIZEN")) return std::nullopt;
  return read.tree;
}

void QuillmarkProcessor::setStateInformation(const void* data, int sizeInBytes)
{
  // Must come before the cast below, which would turn a negative size into a huge one.
  if (sizeInBytes <= 0) return;
  const std::optional<juce::ValueTree> read = readState(data, static_cast<size_t>(sizeInBytes));
  if (!read) return;
  const juce::ValueTree& tree = *read;

  {
    std::lock_guard lock(stateMutex);
    note = Text(tree, kNote);
    trackName = Text(tree, kTrackName);
    // A state without a project id leaves the one chosen in the constructor.
    if (const juce::String stored = Text(tree, kProjectId); stored.isNotEmpty()) projectId = stored;
  }
  const juce::String project = getProjectId();
  NotesRegistry& registry = NotesRegistry::instance();
  if (project.isNotEmpty())
    registry.mergeProjectNote(project, Text(tree, kProjectNote), parseLeadingInt64(Text(tree, kProjectNoteTime)));

  const juce::String albumPath = Text(tree, kAlbumPath), albumCopy = Text(tree, kAlbumCopy);
  // Just one instance per project saves a copy, so for the others the text is empty and nothing is
  // merged.
  if (albumPath.isNotEmpty() && albumCopy.isNotEmpty()) sync->mergeAlbumCopy(albumPath, albumCopy);
  const int64_t albumTime = parseLeadingInt64(Text(tree, kAlbumTime));
  if (project.isNotEmpty() && albumTime > 0)
    sync->restoreMembership(project, albumPath, Text(tree, kAlbumSong), albumTime);

  registry.setLastProjectId(project);
  registry.broadcast();
}

void QuillmarkProcessor::updateTrackProperties(const TrackProperties& properties)
{
  {
    std::lock_guard lock(stateMutex);
    hostTrackName = properties.name;
    trackColour = properties.colour;
  }
  NotesRegistry::instance().broadcast();
}

bool QuillmarkProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
  const juce::AudioChannelSet out = layouts.getMainOutputChannelSet();
  // The audio callbacks leave the buffer as it is, so input and output must have the same
  // channels: stereo to stereo passes, mono to stereo is refused.
  return out.size() > 0 && layouts.getMainInputChannelSet() == out;
}

juce::String QuillmarkProcessor::getNote() const
{
  std::lock_guard lock(stateMutex);
  return note;
}

juce::String QuillmarkProcessor::getTrackName() const
{
  std::lock_guard lock(stateMutex);
  return trackName;
}

juce::String QuillmarkProcessor::getProjectId() const
{
  std::lock_guard lock(stateMutex);
  return projectId;
}

juce::Colour QuillmarkProcessor::getTrackColour() const
{
  std::lock_guard lock(stateMutex);
  return trackColour;
}

bool QuillmarkProcessor::hasHostTrackName() const
{
  std::lock_guard lock(stateMutex);
  return hostTrackName.isNotEmpty();
}

juce::String QuillmarkProcessor::getDisplayName() const
{
  std::lock_guard lock(stateMutex);
  return trackName.isNotEmpty() ? trackName : hostTrackName;
}

bool QuillmarkProcessor::replaceNote(const juce::String& text)
{
  // Nobody is notified from here, as the lock is still held: a host that answered by saving the
  // state would wait on the same mutex.
  std::lock_guard lock(stateMutex);
  if (note == text) return false;
  note = text;
  return true;
}

void QuillmarkProcessor::tellHostStateChanged()
{
  // The flag says that saved data changed, without claiming a change of parameters, latency or
  // program.
  updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

void QuillmarkProcessor::setNote(const juce::String& text)
{
  if (!replaceNote(text)) return;
  tellHostStateChanged();
  NotesRegistry::instance().broadcast();
}

void QuillmarkProcessor::setTrackName(const juce::String& text)
{
  {
    std::lock_guard lock(stateMutex);
    if (trackName == text) return;
    trackName = text;
  }
  tellHostStateChanged();
  NotesRegistry::instance().broadcast();
}

void QuillmarkProcessor::setProjectId(const juce::String& text)
{
  {
    std::lock_guard lock(stateMutex);
    projectId = text;
  }
  NotesRegistry::instance().broadcast();
}

}  // namespace kelvara

// JUCE's wrappers call this by name, hence outside the namespace, and take ownership of the
// returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new kelvara::QuillmarkProcessor(); }
