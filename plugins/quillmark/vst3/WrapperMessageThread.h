#pragma once
// JUCE's VST3 wrapper runs JUCE's messages on its own plug-in message thread while no host run loop serves them (no
// editor open), and that thread looks for work every millisecond. These calls let it sleep until there is work: a
// descriptor that is readable while no editor exists brings the thread into a wait of ours on JUCE's own
// descriptors, which also ends when the wrapper asks its thread to stop. The wrapper keeps its thread, and so its
// own handover to a host's run loop and back.
namespace kelvara::vst3 {

// A processor made by the VST3 wrapper (any thread): the wait is set up on the message thread, once while JUCE lives.
void letWrapperMessageThreadSleep();

// An editor was made or is being deleted (message thread or under its lock). While one exists a host's run loop may
// watch JUCE's descriptors, ours among them, so it must not see ours readable.
void editorOpened();
void editorClosed();

}  // namespace kelvara::vst3
