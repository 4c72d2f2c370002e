/*
 * Turns given files and folders into a sorted list of songs and then into rows for display.
 * addSongs expands folders through scanFolder and reads each new candidate with readSong, which
 * merges DAW and plug-in notes and picks the row colours. titleOf and allRowsOf then work on the
 * finished list; both treat a single song differently from several. No state is kept between
 * calls, so the caller owns the list.
 */
#include "ReaderSongs.h"

#include <algorithm>
#include <unordered_map>

#include "import/TextBuilder.h"

namespace kelvara::reader {

namespace {

const juce::Colour kAmber{255, 183, 74}, kCyan{62, 232, 242}, kDawGrey{88, 91, 97}, kDimText{176, 179, 185};

// Natural order without regard to case: "gtr 2" comes before "Gtr 10".
bool naturalLess(const juce::String& a, const juce::String& b) { return a.compareNatural(b, false) < 0; }

}  // namespace

bool isProjectFile(const juce::File& file)
{
  // A Logic package is a folder, so it has to be recognised here or addSongs would scan its
  // contents instead of reading it as one project.
  if (file.isDirectory() && file.hasFileExtension("logicx")) return true;
  return file.hasFileExtension("cpr;npr;rpp") || file.getFileName() == "ProjectData";
}

// Called with depth 0 for the top folder. It descends only while depth is below 2, so
// a/b/Level2.npr is found and a/b/c/Level3.cpr is not.
void scanFolder(const juce::File& folder, int depth, juce::Array<juce::File>& results)
{
  for (const juce::File& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                       juce::File::FollowSymlinks::yes)) {
    const juce::String name = entry.getFileName();
    if (name.startsWith(".") || name.containsIgnoreCase("Auto Save") || name.containsIgnoreCase("Backup") ||
        entry.hasFileExtension("bak"))
      continue;
    // A loose ProjectData met during a scan is left out, though one given directly to addSongs is
    // read.
    if (isProjectFile(entry) && name != "ProjectData")
      results.add(entry);
    else if (entry.isDirectory() && depth < 2)
      scanFolder(entry, depth + 1, results);
  }
}

juce::String mergedProjectNote(const ProjectNotes& notes)
{
  juce::String projectNote = notes.pluginProjectNote.trim();
  const juce::String t = notes.dawProjectNote.trim();
  if (t.isNotEmpty() && !projectNote.contains(t)) projectNote = projectNote.isEmpty() ? t : projectNote + "\n\n" + t;
  return projectNote;
}

juce::String dawNoteSuffix(const juce::String& daw, const juce::String& note)
{
  return "\n\n" + (daw.isNotEmpty() ? daw : juce::String("DAW")) + "-Notiz:\n" + note.trim();
}

std::vector<MergedChannel> mergedChannels(const ProjectNotes& notes)
{
  std::vector<ChannelNote> channels = notes.channels;
  // Plug-in rows must exist before the DAW notes look for them; the stable partition keeps the
  // order within both groups.
  std::stable_partition(channels.begin(), channels.end(), [](const ChannelNote& c) { return c.fromPlugin; });
  std::vector<MergedChannel> rows;
  std::unordered_map<juce::String, size_t> lastRowNamed;
  // A plug-in row may take many DAW notes: they are joined once at the end, not appended one by one.
  std::unordered_map<size_t, std::vector<juce::String>> dawNotesOfRow;
  for (const ChannelNote& c : channels) {
    if (c.name.isNotEmpty() && !c.fromPlugin) {
      // Only the last row of that name counts, and only a plug-in row takes the DAW's note.
      const auto last = lastRowNamed.find(c.name);
      // If the last row of that name came from the DAW, this note gets its own row: two DAW notes
      // for "Keys" without a plug-in row stay two rows.
      if (last != lastRowNamed.end() && rows[last->second].fromPlugin) {
        dawNotesOfRow[last->second].push_back(c.note);
        continue;
      }
    }
    rows.push_back({c.name.isNotEmpty() ? c.name : juce::String(kUnnamedChannel), c.note.trim(), c.fromPlugin, c.colour});
    lastRowNamed[rows.back().name] = rows.size() - 1;
  }
  // The map's order does not matter, as each entry changes a different row; within a row the notes
  // keep the order in which they were read.
  for (auto& [row, dawNotes] : dawNotesOfRow) {
    TextBuilder note;
    note << rows[row].note;
    for (const juce::String& n : dawNotes) note << dawNoteSuffix(notes.daw, n);
    rows[row].note = note.toString();
  }
  return rows;
}

ReaderSong readSong(const juce::File& file)
{
  ReaderSong song;
  song.file = file;
  song.notes = readProjectNotes(file);
  song.title = song.notes.albumSong.isNotEmpty() ? song.notes.albumSong : file.getFileNameWithoutExtension();
  // A failed read still gives a song: its message stands in for the project note and it has no
  // channel rows.
  if (!song.notes.ok) {
    song.projectNote = song.notes.message;
    return song;
  }
  song.projectNote = mergedProjectNote(song.notes);
  for (const MergedChannel& c : mergedChannels(song.notes)) {
    NoteRow row;
    row.name = c.name;
    row.note = c.note;
    if (c.fromPlugin) {
      row.label = "KV QUILLMARK";
      // Alpha 0 means that no colour was read, so the default is used.
      row.colour = c.colour.getAlpha() != 0 ? c.colour : kCyan.withAlpha(0.7f);
      row.pillColour = kCyan.withAlpha(0.75f);
    } else {
      row.colour = c.colour.getAlpha() != 0 ? c.colour : kDawGrey;
      row.pillColour = kDimText.withAlpha(0.7f);
    }
    song.rows.push_back(row);
  }
  return song;
}

void addSongs(std::vector<ReaderSong>& songs, const juce::Array<juce::File>& files, bool append)
{
  if (!append) songs.clear();
  for (const juce::File& file : files) {
    juce::Array<juce::File> candidates;
    if (!isProjectFile(file) && file.isDirectory())
      scanFolder(file, 0, candidates);
    else
      candidates.add(file);
    // Checks the songs added a moment ago too, so {a, a} gives one song. A file already in the
    // list is not read again.
    for (const juce::File& candidate : candidates)
      if (std::none_of(songs.begin(), songs.end(), [&](const ReaderSong& s) { return s.file == candidate; }))
        songs.push_back(readSong(candidate));
  }
  // Stable, so songs with equal titles stay in the order they were added.
  std::stable_sort(songs.begin(), songs.end(),
                   [](const ReaderSong& a, const ReaderSong& b) { return naturalLess(a.title, b.title); });
}

juce::String titleOf(const std::vector<ReaderSong>& songs, const juce::Array<juce::File>& given)
{
  if (songs.empty()) return given.isEmpty() ? juce::String() : given.getFirst().getFileNameWithoutExtension();
  if (songs.size() == 1) return songs.front().file.getFileNameWithoutExtension();
  // Climbs from the first song's folder until it holds every song. For Album/Mix/Song 9.rpp and
  // Album/Song 10.cpr it goes from Mix up to Album. A root is its own parent, which ends the
  // climb.
  juce::File folder = songs.front().file.getParentDirectory();
  for (const ReaderSong& song : songs)
    while (!song.file.isAChildOf(folder) && folder.getParentDirectory() != folder) folder = folder.getParentDirectory();
  return folder.getFileName();
}

std::vector<NoteRow> allRowsOf(const std::vector<ReaderSong>& songs)
{
  std::vector<NoteRow> rows;
  const bool several = songs.size() >= 2;
  for (const ReaderSong& song : songs) {
    // With several songs, each gets a header even without a project note, so that its channel rows
    // do not appear under the song before.
    if (several || song.projectNote.isNotEmpty())
      rows.push_back({several ? song.title : juce::String("Projekt"), several ? "SONG" : "PROJEKTNOTIZ", song.projectNote,
                      kAmber, kAmber.withAlpha(0.8f), several});
    rows.insert(rows.end(), song.rows.begin(), song.rows.end());
  }
  return rows;
}

}  // namespace kelvara::reader
