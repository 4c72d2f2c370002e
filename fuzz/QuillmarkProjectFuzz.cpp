// Saved DAW projects as KV Quillmark's import reads them: stored plug-in states (raw and base64), Cubase, Logic and
// Reaper notes and RTF. Every text that comes out must be valid UTF-8.
#include <cstdint>

#include "import/ProjectNotes.h"
#include "import/RtfText.h"
#include "import/StoredNotes.h"
#include "import/Utf8Text.h"
#include "FuzzCheck.h"

namespace {

void CheckText(const juce::String& text)
{
  Check(juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8()) + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  for (const kelvara::StoredNotesState& state : kelvara::findStoredNotesInProject(data, size, true)) {
    CheckText(state.note);
    CheckText(state.trackName);
    CheckText(state.projectNote);
  }
  for (const kelvara::ProjectTrackNote& note : kelvara::readCubaseTrackNotes(data, size)) CheckText(note.note);
  juce::String projectNote;
  for (const kelvara::ProjectTrackNote& note : kelvara::readLogicTrackNotes(data, size, &projectNote))
    CheckText(note.name);
  CheckText(projectNote);
  const juce::String text = kelvara::textFromUtf8(reinterpret_cast<const char*>(data), size);
  kelvara::readReaperTrackNotes(text, &projectNote);
  CheckText(kelvara::rtfToPlainText(reinterpret_cast<const char*>(data), size));
  return 0;
}
