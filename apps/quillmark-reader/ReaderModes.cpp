/*
 * Builds each result fully in memory, then writes it to line.output and turns a stream error into
 * a juce::Result with its reason. The snapshot deletes the old file and writes in place, while the
 * HTML page goes through a temporary file that replaces the target only once it is complete.
 */
#include "ReaderModes.h"

#include <cerrno>
#include <cstring>

#include "NotesText.h"
#include "ReaderComponent.h"

namespace kelvara::reader {

namespace {

juce::Result failedStream(const juce::FileOutputStream& stream)
{
  return juce::Result::fail(stream.getStatus().getErrorMessage());
}

}  // namespace

juce::Result writeSnapshot(const CommandLine& line)
{
  ReaderComponent component;
  component.loadFiles(line.files, false);
  if (line.search.isNotEmpty()) {
    component.setSearchText(line.search);
    component.applySearch();
  }
  const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 2.0f);
  // FileOutputStream opens an existing file at its end, so without the delete the PNG would be
  // appended to the old one.
  line.output.deleteFile();
  juce::FileOutputStream stream(line.output, 16384);
  if (!stream.openedOk()) return failedStream(stream);
  const bool encoded = juce::PNGImageFormat().writeImageToStream(image, stream);
  stream.flush();
  if (stream.getStatus().failed()) return failedStream(stream);
  return encoded ? juce::Result::ok() : juce::Result::fail("PNG-Kodierung fehlgeschlagen");
}

juce::Result writeHtmlPage(const CommandLine& line)
{
  // An unreadable project still gives a page, with the reason in it, so only the writing can fail
  // here.
  const juce::String page = writeNotesHtml(line.project);
  // Written beside the target and moved over it, so a failed write leaves an earlier page whole.
  juce::TemporaryFile temp(line.output, juce::TemporaryFile::useHiddenFile);
  {
    // The inner scope closes the stream before the temporary file is moved.
    juce::FileOutputStream stream(temp.getFile());
    if (!stream.openedOk()) return failedStream(stream);
    stream.writeText(page, false, false, "\r\n");
    stream.flush();
    if (stream.getStatus().failed()) return failedStream(stream);
  }
  // Cleared so that a reason left by an earlier call is not reported for this move.
  errno = 0;
  if (!temp.overwriteTargetFileWithTemporary())
    return juce::Result::fail(errno != 0 ? juce::String(std::strerror(errno)) : juce::String("nicht ersetzbar"));
  return juce::Result::ok();
}

juce::String writeFailureLine(const juce::File& output, const juce::Result& result)
{
  return juce::String::fromUTF8("KV Quillmark Reader: ") + output.getFullPathName() +
         juce::String::fromUTF8(" l\xc3\xa4sst sich nicht schreiben: ") + result.getErrorMessage();
}

}  // namespace kelvara::reader
