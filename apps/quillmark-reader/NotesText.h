#pragma once
// The Reader's text exports: the HTML page of one project and the clipboard text of the rows the list shows.
#include <juce_core/juce_core.h>

#include <vector>

#include "ReaderSongs.h"

namespace kelvara::reader {

juce::String escapeHtml(const juce::String& text);
// The page as one text; an unreadable project still gives a whole page with the message as its project note.
juce::String writeNotesHtml(const juce::File& projectFile);
juce::String clipboardText(const std::vector<NoteRow>& visibleRows);

}  // namespace kelvara::reader
