#pragma once
// Songs of the Reader: which files count as projects, how folders are searched, one song per project with its
// project note and channel rows, the song order and the title of what is loaded.
#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "ProjectNotesFile.h"

namespace kelvara::reader {

struct NoteRow {
  juce::String name;
  juce::String label;  // "KV QUILLMARK", "SONG", "PROJEKTNOTIZ" or empty
  juce::String note;
  juce::Colour colour, pillColour;
  bool isSongHeader = false;
};

struct ReaderSong {
  juce::File file;  // identity: equal paths are the same song
  ProjectNotes notes;
  juce::String title, projectNote;
  std::vector<NoteRow> rows;  // channel rows only
};

inline const char* const kUnnamedChannel = "Kanal ohne Namen";

bool isProjectFile(const juce::File& file);
// Appends the projects in folder and up to two levels of subfolders below it.
void scanFolder(const juce::File& folder, int depth, juce::Array<juce::File>& results);
ReaderSong readSong(const juce::File& file);

// The project note of a read project: the plug-in's, then the DAW's unless the plug-in's already holds it.
juce::String mergedProjectNote(const ProjectNotes& notes);
// A DAW note on a named track that already has a plug-in row is appended to that row under the DAW's name.
juce::String dawNoteSuffix(const juce::String& daw, const juce::String& note);

// One row of a read project before its look: the plug-in's notes first, each DAW note merged into the last row of
// its track's name when that is a plug-in row, else a row of its own; names as shown, notes trimmed.
struct MergedChannel {
  juce::String name, note;
  bool fromPlugin = false;
  juce::Colour colour;  // as read; transparent for none
};
std::vector<MergedChannel> mergedChannels(const ProjectNotes& notes);

// What loadFiles does to the song list: adds (or replaces with) the songs of files, read once each, sorted.
void addSongs(std::vector<ReaderSong>& songs, const juce::Array<juce::File>& files, bool append);
juce::String titleOf(const std::vector<ReaderSong>& songs, const juce::Array<juce::File>& given);
// All rows before the search: a "Projekt" row for one song, a "SONG" header per song for several.
std::vector<NoteRow> allRowsOf(const std::vector<ReaderSong>& songs);

}  // namespace kelvara::reader
