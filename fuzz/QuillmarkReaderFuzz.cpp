// A project file as the KV Quillmark Reader opens it: the DAW readers and the stored-state finder through one song,
// and its HTML page. Texts must come out valid UTF-8 and the page must keep its element structure.
#include <cstdint>

#include "NotesText.h"
#include "ReaderSongs.h"
#include "FuzzCheck.h"

namespace {

bool Valid(const juce::String& text) { return juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), 1 << 30); }

const juce::File& Scratch()
{
  static const juce::File file = juce::File::createTempFile(".rpp");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const juce::File& file = Scratch();
  {
    juce::FileOutputStream out(file);
    out.setPosition(0);
    out.truncate();
    out.write(data, size);
  }
  const kelvara::reader::ReaderSong song = kelvara::reader::readSong(file);
  Check(song.notes.ok);
  Check(Valid(song.title) && Valid(song.projectNote));
  for (const kelvara::reader::NoteRow& row : song.rows) Check(Valid(row.name) && Valid(row.note));
  const juce::String page = kelvara::reader::writeNotesHtml(file);
  Check(Valid(page));
  int open = 0, close = 0;
  for (int i = page.indexOf("<div"); i >= 0; i = page.indexOf(i + 1, "<div")) ++open;
  for (int i = page.indexOf("</div>"); i >= 0; i = page.indexOf(i + 1, "</div>")) ++close;
  Check(open == close);
  return 0;
}
