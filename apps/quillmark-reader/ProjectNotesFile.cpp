/*
 * Collects the notes of one saved project from its raw bytes. The file is loaded whole, and at
 * most one DAW reader adds its track notes; then the same bytes are searched for stored plug-in
 * states, whatever the format was. A failed read returns early with a message and leaves ok false.
 */
#include "ProjectNotesFile.h"

#include "import/ProjectFileBytes.h"
#include "import/ProjectNotes.h"
#include "import/StoredNotes.h"
#include "import/Utf8Text.h"

namespace kelvara::reader {

namespace {

void addDawNotes(ProjectNotes& notes, const std::vector<ProjectTrackNote>& found)
{
  for (const ProjectTrackNote& n : found) notes.channels.push_back({n.name, n.note, false, juce::Colour()});
}

}  // namespace

ProjectNotes readProjectNotes(const juce::File& given)
{
  ProjectNotes notes;
  const juce::File file = given.isDirectory() ? resolveLogicProjectData(given) : given;
  juce::MemoryBlock data;
  if (!readRegularFileBytes(file, data)) {
    notes.message = juce::String::fromUTF8(kUnreadableFileMessage);
    return notes;
  }
  const auto* bytes = static_cast<const uint8_t*>(data.getData());
  const size_t count = data.getSize();

  if (isCubaseProject(bytes, count)) {
    notes.daw = "Cubase";
    addDawNotes(notes, readCubaseTrackNotes(bytes, count));
  } else if (isLogicProjectData(bytes, count)) {
    notes.daw = "Logic";
    addDawNotes(notes, readLogicTrackNotes(bytes, count, &notes.dawProjectNote));
  } else if (isReaperProject(file, bytes, count)) {
    notes.daw = "Reaper";
    const juce::String text = textFromUtf8(reinterpret_cast<const char*>(bytes), count);
    addDawNotes(notes, readReaperTrackNotes(text, &notes.dawProjectNote));
  }

  // Starting at -1 lets a project note with time 0 count. The comparison below is strict, so of
  // two notes with the same time the one found first stays.
  int64_t newest = -1;
  const std::vector<StoredNotesState> states = findStoredNotesInProject(bytes, count, true);
  BlankTexts isBlank;
  for (const StoredNotesState& state : states) {
    if (!isBlank(state.note)) notes.channels.push_back({state.trackName, state.note, true, state.trackColour});
    if (!isBlank(state.projectNote) && state.projectNoteTime > newest) {
      notes.pluginProjectNote = state.projectNote;
      newest = state.projectNoteTime;
    }
    // Goes by order, not by time: the last state that names an album song decides.
    if (state.albumSong.isNotEmpty()) notes.albumSong = state.albumSong;
  }
  // Also set when no DAW was recognised or no note was found.
  notes.ok = true;
  return notes;
}

}  // namespace kelvara::reader
