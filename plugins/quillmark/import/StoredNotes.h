#pragma once
// Finds the plug-in's own states inside any saved project file (raw in binary projects, base64 in text projects)
// and reads their notes.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kelvara {

struct StoredNotesState {
  juce::String trackName, note, projectNote;
  int64_t projectNoteTime = 0;
  juce::String projectId, albumPath, albumSong;
  juce::Colour trackColour;
};

// Bytes read of one block at most.
inline constexpr size_t kMaxStateBlockBytes = 1024 * 1024;

// includeCurrent: also states of today's form ("QUILLMARK"), not only the old "NOTIZEN" ones.
std::vector<StoredNotesState> findStoredNotesInProject(const uint8_t* bytes, size_t count, bool includeCurrent);
void findStatesInBytes(const uint8_t* bytes, size_t count, bool includeCurrent, std::vector<StoredNotesState>& out);
bool readStoredNotesState(const uint8_t* bytes, size_t count, StoredNotesState& record);
std::vector<uint8_t> decodeBase64(const char* text, size_t length);
juce::String enclosingReaperTrackName(const char* fileText, size_t position);

// Whether texts are empty after trimming, worked out once per shared copy: the records of one file may all share one
// long text. The texts asked about must outlive the object.
class BlankTexts {
public:
  bool operator()(const juce::String& text);

private:
  std::unordered_map<const void*, bool> known;
};

}  // namespace kelvara
