#pragma once
// The size kvshot pictures an editor at: only one the editor takes itself. A fixed editor stays at its size, a
// resizable one is held within its limits; anything else would picture a canvas the product never draws (black
// borders, a cropped editor).
#include <string>

namespace iplug {
struct Config;
}

namespace kvshot {

struct EditorSize {
  int width = 0, height = 0;
};

// The requested size (editor units) within what config allows; current is the editor's size as it opened.
EditorSize FitEditorSize(const iplug::Config& config, EditorSize current, EditorSize requested);
// The line kvshot says when the pictured size is not the one asked for ("" when it is).
std::string SizeChangeNote(const iplug::Config& config, const std::string& product, EditorSize requested,
                           EditorSize pictured);

}  // namespace kvshot
