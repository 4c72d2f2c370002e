/*
 * Takes the program from its command line to a window. initialise either writes a snapshot or an
 * HTML page and quits with an exit code, or opens the window and loads the files named. Arguments
 * of later starts reach anotherInstanceStarted, which loads them into the open window or parks
 * them in pendingArguments until initialise has made one.
 */
#include "ReaderApplication.h"

#include <cstdio>

#include "CommandLine.h"
#include "ReaderModes.h"
#include "kit/window/DesktopScale.h"

namespace kelvara::reader {

ReaderApplication::Window::Window()
    : juce::DocumentWindow("KV Quillmark Reader", juce::Colour(17, 19, 23), juce::DocumentWindow::allButtons)
{
  setUsingNativeTitleBar(true);
  // The true sizes the window to the component, whose constructor has set its own size;
  // centreWithSize below reads that size back.
  setContentOwned(new ReaderComponent(), true);
  setResizable(true, true);
  setResizeLimits(560, 360, 2000, 1600);
  centreWithSize(getWidth(), getHeight());
  setVisible(true);
}

void ReaderApplication::Window::closeButtonPressed()
{
  juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
}

ReaderApplication::~ReaderApplication()
{
  pendingArguments.clear();
  mainWindow.reset();
}

ReaderComponent* ReaderApplication::content() const
{
  // Null while there is no window, so callers have to test it.
  return mainWindow ? dynamic_cast<ReaderComponent*>(mainWindow->getContentComponent()) : nullptr;
}

void ReaderApplication::initialise(const juce::String& commandLine)
{
  const juce::StringArray arguments = tokeniseCommandLine(commandLine);
  const CommandLine line = parseCommandLine(arguments, juce::File::getCurrentWorkingDirectory());
  if (line.mode != CommandLine::Mode::window) {
    const juce::Result written = line.mode == CommandLine::Mode::snapshot ? writeSnapshot(line) : writeHtmlPage(line);
    if (written.failed()) std::fprintf(stderr, "%s\n", writeFailureLine(line.output, written).toRawUTF8());
    setApplicationReturnValue(written.wasOk() ? 0 : 1);
    quit();
    return;
  }
  // Comes after the file modes, so this test does not turn them away on a machine without a
  // display.
  if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) {
    std::fprintf(stderr, "%s: no display to open the window on\n", kReaderName);
    setApplicationReturnValue(1);
    quit();
    return;
  }
  listenForLaterStarts();
  // Has to come before the window is made, so that it is created and centred at the final scale.
  followDesktopScale();
  mainWindow = std::make_unique<Window>();
  if (!arguments.isEmpty()) openArguments(arguments, false);
  if (!pendingArguments.isEmpty()) {
    // Parked files join those of this start's own arguments if there were any; otherwise they are
    // loaded as the first set.
    openArguments(pendingArguments, !arguments.isEmpty());
    pendingArguments.clear();
  }
}

// JUCE takes a HiDPI screen's scale only from the desktop's window scaling factor; a desktop that sets Xft.dpi alone
// (192 for twice the size) would get a window and a picture at 1x. The rest up to the desktop's scale is JUCE's
// global scale, so window and contents grow together.
void ReaderApplication::followDesktopScale()
{
  const juce::Displays::Display* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
  const double juceScale = primary && primary->scale > 0.0 ? primary->scale : 1.0;
  const double desktop = iplug::window::DesktopScale();
  // With a desktop scale of 2 and a JUCE scale of 1 the factor is 2; if JUCE already reports 2,
  // nothing is set and the scale is not applied twice.
  if (desktop > juceScale) juce::Desktop::getInstance().setGlobalScaleFactor(float(desktop / juceScale));
}

void ReaderApplication::shutdown() { mainWindow.reset(); }

void ReaderApplication::anotherInstanceStarted(const juce::String& commandLine)
{
  const juce::StringArray arguments = tokeniseCommandLine(commandLine);
  if (!mainWindow) {
    pendingArguments.addArray(arguments);
    return;
  }
  const ReaderComponent* c = content();
  // The time since the last load decides whether these files extend the songs on show or replace
  // them.
  const bool append = c && appendsToLastLoad(juce::Time::getMillisecondCounter(), c->getLastLoadCounter());
  openArguments(arguments, append);
  mainWindow->toFront(true);
}

void ReaderApplication::openArguments(const juce::StringArray& arguments, bool append)
{
  const juce::Array<juce::File> files = filesOfArguments(arguments, juce::File::getCurrentWorkingDirectory());
  // If the arguments yield no file, nothing is loaded and the songs on show stay.
  if (ReaderComponent* c = content(); c && !files.isEmpty()) c->loadFiles(files, append);
}

}  // namespace kelvara::reader
