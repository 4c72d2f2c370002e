// Importing notes from a saved project: the DAW's own track notes (Cubase, Logic), the Logic project note and the
// notes of the plug-in's versions before 1.0, handed to this project's instances by track name.
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "../QuillmarkProcessor.h"
#include "../import/ProjectFileBytes.h"
#include "../import/ProjectNotes.h"
#include "../import/StoredNotes.h"
#include "../import/TextBuilder.h"
#include "../import/Utf8Text.h"
#include "EditorText.h"
#include "QuillmarkEditor.h"

namespace kelvara {

// Loads a chosen project file into memory, searches it both for the DAW's own notes and for stored
// plug-in notes, and distributes what it finds over the open project. Notes with a track name go
// through applyImportedNotes to the matching instances. Project notes and notes without a name go
// through addToProjectNote. Both compare with the text already held before they write, so a text
// that is found there is not added twice. What matches no instance lands on the clipboard, and a
// single message at the end reports the counts.
ImportResult applyImportedNotes(const std::vector<ProjectTrackNote>& notes, const juce::String& projectId)
{
  // A file may hold a great many notes for a few tracks: one snapshot serves the whole hand-over, the project's
  // instances are found by their names through an index, and each instance's note is built up here and set once,
  // so that the notes handed over earlier are seen without copying a growing note for every later one.
  ImportResult result;
  NotesRegistry& registry = NotesRegistry::instance();
  const std::vector<InstanceInfo> live = registry.snapshot();
  std::unordered_map<juce::String, size_t> byName;  // the first instance of each name, in snapshot order
  // Names are compared trimmed and in upper case, so " Bass" and "BASS" share one key. try_emplace
  // leaves an existing entry alone: with two instances of that name, the later one receives
  // nothing.
  for (size_t i = 0; i < live.size(); ++i)
    if (live[i].projectId == projectId) byName.try_emplace(live[i].displayName.trim().toUpperCase(), i);
  struct Counts {
    int applied = 0, appended = 0;
  };
  // Both maps are keyed by the index into live, which stays fixed for the whole call. An entry
  // appears here only when text is really added, so untouched instances are not written back.
  std::map<size_t, Counts> changed;
  std::map<size_t, std::string> current;  // trimmed notes of the instances asked about, with the notes added to them
  for (const ProjectTrackNote& note : notes) {
    const juce::String m = note.note.trim();
    if (m.isEmpty()) continue;
    const auto target = byName.find(note.name.trim().toUpperCase());
    if (target == byName.end()) {
      result.unmatched.push_back(note);
      continue;
    }
    auto known = current.find(target->second);
    if (known == current.end())
      known = current.emplace(target->second, live[target->second].note.trim().toStdString()).first;
    std::string& text = known->second;
    // The text already includes what this call has added, so a note that occurs twice in the file
    // for one track is added once and then counted as already there.
    if (containsText(text, utf8View(m))) {
      ++result.alreadyThere;
      continue;
    }
    Counts& added = changed[target->second];
    // Decided before the text grows: for an instance without a note, "A" then "B" counts one
    // applied and one appended and leaves "A", a blank line, "B".
    ++(text.empty() ? added.applied : added.appended);
    if (!text.empty()) text += "\n\n";
    text += utf8View(m);
  }
  // One write per changed instance, made only after all notes are sorted in.
  for (auto& [index, added] : changed) {
    const std::string& text = current[index];
    if (!registry.setInstanceNote(live[index].instanceId, juce::String::fromUTF8(text.data(), int(text.size()))))
      continue;  // closed meanwhile: not counted
    result.applied += added.applied;
    result.appended += added.appended;
  }
  return result;
}

bool addToProjectNote(const juce::String& projectId, const juce::String& text)
{
  const juce::String t = text.trim();
  if (t.isEmpty()) return false;
  NotesRegistry& registry = NotesRegistry::instance();
  const juce::String p = registry.projectNote(projectId).trim();
  // False stands for empty text as well as for text already present. The import skips blank notes
  // before calling, so there it can only mean the latter.
  if (containsText(utf8View(p), utf8View(t))) return false;
  registry.setProjectNote(projectId, p.isNotEmpty() ? p + "\n\n" + t : t);
  return true;
}

void QuillmarkEditor::showInfoMessage(const juce::String& title, const juce::String& text)
{
  lastInfoMessage = title + "\n" + text;
  if (isOnDesktop()) juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, title, text, {}, this);
}

void QuillmarkEditor::openImportChooser()
{
  const juce::File music = juce::File::getSpecialLocation(juce::File::userMusicDirectory);
  // Kept in a member because launchAsync returns at once and the chooser has to live until its
  // callback has run. Opening it again replaces the previous one.
  fileChooser = std::make_unique<juce::FileChooser>(
      U8("Projekt wählen: Cubase (.cpr), Logic (.logicx), Reaper (.rpp) oder andere. Gelesen wird die zuletzt "
         "gespeicherte Fassung."),
      music.isDirectory() ? music : juce::File(), "*.cpr;*.npr;*.logicx;ProjectData;*.rpp;*.RPP;*.song;*.als;*.bwproject;*.ptx;*");
  // The dialog may be answered after the editor has been closed; the safe pointer is then null and
  // the choice is dropped. A cancelled dialog yields an empty File, which is dropped too.
  juce::Component::SafePointer<QuillmarkEditor> self(this);
  fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [self](const juce::FileChooser& chooser) {
                             const juce::File chosen = chooser.getResult();
                             if (self && chosen != juce::File() && chosen.exists()) self->importFromProjectFile(chosen);
                           });
}

void QuillmarkEditor::importFromProjectFile(const juce::File& chosen)
{
  const juce::String shown = U8("„") + chosen.getFileName() + U8("“");
  // A Logic project can be a folder, so the data file inside it is read while messages keep
  // showing the name the user picked.
  const juce::File file = chosen.isDirectory() ? resolveLogicProjectData(chosen) : chosen;
  juce::MemoryBlock data;
  if (!readRegularFileBytes(file, data)) {
    showInfoMessage("DAW-Notizen", shown + U8(" lässt sich nicht lesen."));
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(data.getData());
  const size_t count = data.getSize();
  // Searched before the format is checked, because a file that is neither Cubase nor Logic is
  // refused only if this list is empty. Otherwise the import goes on with an empty label and no
  // DAW notes.
  const std::vector<StoredNotesState> stored = findStoredNotesInProject(bytes, count, false);

  juce::String label, dawProjectNote;
  std::vector<ProjectTrackNote> dawNotes;
  if (isCubaseProject(bytes, count)) {
    label = "Cubase";
    dawNotes = readCubaseTrackNotes(bytes, count);
  } else if (isLogicProjectData(bytes, count)) {
    label = "Logic";
    dawNotes = readLogicTrackNotes(bytes, count, &dawProjectNote);
  } else if (stored.empty()) {
    showInfoMessage("DAW-Notizen",
                    shown + U8(" ist kein Cubase- oder Logic-Projekt, und es stehen keine alten Quillmark-Notizen darin."));
    return;
  }
  const juce::String title = label.isNotEmpty() ? label + "-Notizen" : juce::String("Notizen");
  if (dawNotes.empty() && dawProjectNote.isEmpty() && stored.empty()) {
    showInfoMessage(title, "In " + shown +
                               U8(" stehen keine Notizen.\n\nTipp: Gelesen wird die zuletzt gespeicherte Fassung. "
                                  "Erst in der DAW speichern."));
    return;
  }

  const juce::String projectId = processor.getProjectId();
  int oldCount = 0, oldAlready = 0, unnamedCount = 0;
  TextBuilder unnamedText;
  juce::String storedProjectNote;
  // Starts below zero so that a project note with time 0 still counts. Of the times 5, 9, 9 the
  // first 9 wins, since only a strictly newer one replaces it.
  int64_t newestProjectNoteTime = -1;
  std::vector<ProjectTrackNote> namedStored;
  // The project's notes trimmed once, and whether a note is already there worked out once per shared copy of it:
  // the states of a file may all point at one long note.
  std::vector<std::string> liveNotes;
  for (const InstanceInfo& info : NotesRegistry::instance().snapshot())
    if (info.projectId == projectId) liveNotes.push_back(info.note.trim().toStdString());
  // Keyed by the address of the characters, which copies of one juce::String share. The strings in
  // stored live through the loop, so no address can be reused for another text.
  std::unordered_map<const void*, bool> alreadyThere;
  BlankTexts isBlank;
  for (const StoredNotesState& state : stored) {
    if (!isBlank(state.note)) {
      ++oldCount;
      const juce::String n = state.note.trim();
      auto known = alreadyThere.find(state.note.getCharPointer().getAddress());
      if (known == alreadyThere.end()) {
        // Compared with the notes of all the project's instances, whatever their names, so a note
        // whose track has since been renamed is still recognised.
        const bool found = std::any_of(liveNotes.begin(), liveNotes.end(),
                                       [&n](const std::string& note) { return containsText(note, utf8View(n)); });
        known = alreadyThere.emplace(state.note.getCharPointer().getAddress(), found).first;
      }
      if (known->second) {
        ++oldAlready;
      } else if (state.trackName.isNotEmpty()) {
        namedStored.push_back({state.trackName, state.note});
      } else {
        // Without a name there is no instance to look for, so these notes are numbered from 1 and
        // collected into one block for the project note.
        ++unnamedCount;
        unnamedText << U8("— Notiz ") << unnamedCount << U8(" —\n") << n << "\n\n";
      }
    }
    if (!isBlank(state.projectNote) && state.projectNoteTime > newestProjectNoteTime) {
      newestProjectNoteTime = state.projectNoteTime;
      storedProjectNote = state.projectNote;
    }
  }

  // DAW notes come first, so where a track has both kinds, the DAW's text is handed over before
  // the stored one.
  std::vector<ProjectTrackNote> handOver = dawNotes;
  handOver.insert(handOver.end(), namedStored.begin(), namedStored.end());
  const ImportResult result = applyImportedNotes(handOver, projectId);

  TextBuilder s, clipboard;
  if (label.isNotEmpty())
    s << static_cast<int>(dawNotes.size())
      << (dawNotes.size() == 1 ? " Spurnotiz der DAW gefunden." : " Spurnotizen der DAW gefunden.");
  if (oldCount > 0)
    s << (s.isEmpty() ? "" : "\n") << oldCount
      << (oldCount == 1 ? " Notiz der alten KV Quillmark gefunden." : " Notizen der alten KV Quillmark gefunden.");
  if (result.applied > 0) s << U8("\n• ") << result.applied << U8(" übernommen");
  if (result.appended > 0) s << U8("\n• ") << result.appended << U8(" unten an eine bestehende Notiz angehängt");
  // The two counts never overlap: a stored note counted in oldAlready was not put into the
  // hand-over.
  if (result.alreadyThere + oldAlready > 0) s << U8("\n• ") << (result.alreadyThere + oldAlready) << " waren schon da";
  if (!result.unmatched.empty()) {
    s << "\n\nAuf diesen Spuren liegt noch kein KV Quillmark:";
    for (const ProjectTrackNote& note : result.unmatched) {
      s << U8("\n• ") << note.name;
      clipboard << "== " << note.name << " ==\n" << note.note.trim() << "\n\n";
    }
  }
  bool set = false, already = false;
  // Each call reads the project note afresh, so the stored note is also compared with the DAW's
  // project note added just before it.
  for (const juce::String& note : {dawProjectNote, storedProjectNote}) {
    if (note.trim().isEmpty()) continue;
    (addToProjectNote(projectId, note) ? set : already) = true;
  }
  if (!unnamedText.isEmpty()) {
    // The block is compared as a whole, heading and numbering included.
    if (addToProjectNote(projectId, "Alte Notizen (vor Version 1.0, Kanal unbekannt):\n\n" + unnamedText.toString().trim())) {
      s << "\n\n" << unnamedCount
        << (unnamedCount == 1 ? " alte Notiz ohne Kanalnamen steht jetzt" : " alte Notizen ohne Kanalnamen stehen jetzt")
        << " in der Projekt-Notiz.";
      set = true;
    } else {
      already = true;
    }
  }
  // One addition is enough for the first message, even if other texts were already there.
  if (set)
    s << "\n\nDie Projekt-Notiz ist unter PROJEKT (oben in der Titelleiste).";
  else if (already)
    s << "\n\nDie Projekt-Notiz war schon da.";
  // The user's clipboard is overwritten only when there are unmatched notes to put on it.
  if (!clipboard.isEmpty()) {
    juce::SystemClipboard::copyTextToClipboard(clipboard.toString().trim());
    s << "\n\n(Was keinem Plug-in zugeordnet werden konnte, ist in der Zwischenablage.)";
  }
  showInfoMessage(title, s.toString());
}

}  // namespace kelvara
