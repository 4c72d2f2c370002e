#pragma once
// KV Quillmark talks to the X server only while one of its editors exists. JUCE opens its connection the first time
// anything asks for its window system (its VST3 wrapper's message thread does so as it starts, long before an
// editor), and a host dies with a connection it holds when the server goes away. The plug-in modules therefore hand
// JUCE a display name that names no server until an editor opens (DisplayName.cpp); these calls open JUCE's
// connection for the first editor and close it once the last one has gone. Message thread only.
namespace kelvara::x11 {

// Before an editor is made: opens JUCE's connection unless it is open already.
void editorOpening();
// After an editor was deleted: once no editor is left, JUCE's connection closes with the next message.
void editorClosed();

// What the display name lookup asks: true while the connection may be open.
bool displayWanted();

}  // namespace kelvara::x11
