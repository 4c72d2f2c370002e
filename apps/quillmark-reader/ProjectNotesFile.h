#pragma once
// What one saved project holds: the DAW's own track and project notes and the notes of the plug-in states the host
// stored in it.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kelvara::reader {

struct ChannelNote {
  juce::String name;
  juce::String note;  // as found, not trimmed
  bool fromPlugin = false;
  juce::Colour colour;  // the plug-in state's track colour; 0 for DAW notes
};

struct ProjectNotes {
  bool ok = false;
  juce::String daw;  // "Cubase", "Logic", "Reaper" or empty
  juce::String message;
  juce::String pluginProjectNote, dawProjectNote, albumSong;
  std::vector<ChannelNote> channels;  // DAW notes first, then the plug-in's
};

inline const char* const kUnreadableFileMessage = "Die Datei l\xc3\xa4sst sich nicht lesen.";

// A file or a Logic package folder.
ProjectNotes readProjectNotes(const juce::File& file);

}  // namespace kelvara::reader
