#pragma once
// The system's own fonts, for characters that the faces a deliverable carries lack (a track name in Cyrillic, a typed
// name in Japanese). Found through fontconfig, in its order of preference for a sans-serif face.
#include <optional>
#include <string>

namespace kv::platform {

struct SystemFace {
  std::string path;  // a TrueType file (or collection)
  int index = 0;     // the face within a collection

  bool operator==(const SystemFace& other) const { return path == other.path && index == other.index; }
};

// A scalable TrueType face with outlines (no colour bitmaps) that has a glyph for the character, of bold weight
// where one has it; nullopt when no installed face has one. The first question loads fontconfig's configuration;
// every answer is kept for the process, so a character costs one lookup. Any thread, never the audio thread.
std::optional<SystemFace> SystemFaceFor(char32_t codepoint, bool bold = false);

}  // namespace kv::platform
