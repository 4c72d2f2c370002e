#pragma once
// The song's name, cut out of the host's main-window title by a rule per host.
#include <juce_core/juce_core.h>

namespace kelvara {

enum class HostTitleRule { Unlisted, Ableton, ProTools, Bitwig, Reaper, Cubase, StudioOne, FlStudio };

// Where the title comes from: the process's largest titled top-level window.
class HostWindowTitle {
public:
  virtual ~HostWindowTitle() = default;
  virtual juce::String findHostMainWindowTitle() = 0;
};

// The X11 form: top-level windows whose _NET_WM_PID is this process.
std::unique_ptr<HostWindowTitle> makeX11HostWindowTitle();

HostTitleRule hostTitleRuleOfThisHost();
juce::String projectNameFromTitle(const juce::String& title, HostTitleRule rule);
juce::String detectProjectName(HostWindowTitle& source, HostTitleRule rule);
juce::String detectProjectName();

}  // namespace kelvara
