#include "ReaderModes.h"

#include "NotesText.h"
#include "ReaderComponent.h"

namespace kelvara::reader {

void writeSnapshot(const CommandLine& line)
{
  ReaderComponent component;
  component.loadFiles(line.files, false);
  if (line.search.isNotEmpty()) {
    component.setSearchText(line.search);
    component.applySearch();
  }
  const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 2.0f);
  line.output.deleteFile();
  juce::FileOutputStream stream(line.output, 16384);
  if (stream.openedOk()) juce::PNGImageFormat().writeImageToStream(image, stream);
}

void writeHtmlPage(const CommandLine& line)
{
  line.output.replaceWithText(writeNotesHtml(line.project), false, false, "\r\n");
}

}  // namespace kelvara::reader
