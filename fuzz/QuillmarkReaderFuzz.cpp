// A project file as the KV Quillmark Reader opens it: the DAW readers and the stored-state finder through one song,
// and its HTML page. Texts must come out valid UTF-8 and the page must keep its element structure.
#include <cstdint>
#include <string>

#include "NotesText.h"
#include "ReaderSongs.h"
#include "FuzzCheck.h"
#include "tests/support/TempFolder.h"

namespace {

bool Valid(const juce::String& text) { return juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), 1 << 30); }

// Counted in a std::string: juce::String::indexOf from a position walks the UTF-8 text from its start every time.
size_t Count(const std::string& text, const char* what)
{
  size_t n = 0;
  for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
  return n;
}

const juce::File& Scratch()
{
  static const juce::File file(juce::String((kelvara::test::ProcessTempFolder() / "song.rpp").string()));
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
  const std::string html = page.toStdString();
  Check(Count(html, "<div") == Count(html, "</div>"));
  return 0;
}
