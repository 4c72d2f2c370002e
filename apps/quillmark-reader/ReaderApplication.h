#pragma once
// The Reader program: identity, the command line's three modes, the main window, and the files of later starts.
#include <juce_gui_basics/juce_gui_basics.h>

#include "CommandLine.h"
#include "ReaderComponent.h"

namespace kelvara::reader {

// Serves the arguments of later starts on the message thread (the program's entry provides it).
void listenForLaterStarts();

class ReaderApplication : public juce::JUCEApplication {
public:
  class Window : public juce::DocumentWindow {
  public:
    Window();
    void closeButtonPressed() override;
  };

  ~ReaderApplication() override;
  const juce::String getApplicationName() override { return kReaderName; }
  const juce::String getApplicationVersion() override { return kReaderVersion; }
  // One instance per user is kept by the platform's lock with its hand-over (see Main.cpp); JUCE's own rule would
  // swallow a second start's files on Linux.
  bool moreThanOneInstanceAllowed() override { return true; }
  void initialise(const juce::String& commandLine) override;
  void shutdown() override;
  void anotherInstanceStarted(const juce::String& commandLine) override;
  void systemRequestedQuit() override { quit(); }

  void openArguments(const juce::StringArray& arguments, bool append);
  ReaderComponent* content() const;

private:
  static void followDesktopScale();

  std::unique_ptr<Window> mainWindow;
  juce::StringArray pendingArguments;
};

}  // namespace kelvara::reader
