#pragma once
// A text as the kit draws it through NanoVG: left to right in drawing order (right-to-left scripts reordered, Arabic
// joined: platform/TextOrder), cut into runs of one face. The face is chosen per run of one script: the product's
// face where it has every letter of the run, else the first system face behind it that has them all (so a Greek
// word is never part product face, part system face); a mark goes with its letter, and digits, spaces and signs
// stay in the product's face where it has them.
// A system face is drawn at the size that gives its capitals the height of the product face's (x-height where a face
// has no capital H), so a line keeps one size.
// Laid out once per text and face and kept for the context, so an unchanged label costs a look-up per frame.
#include <memory>
#include <string>
#include <vector>

#include <nanovg.h>

namespace iplug::igraphics {

struct TextRun {
  int font = -1;
  float sizeScale = 1.f;         // the run's size over the text's
  std::string text;              // UTF-8, drawing order
  std::vector<size_t> starts;    // byte offset in text of each character
  std::vector<size_t> source;    // byte offset in the logical text of each character
};

struct TextRuns {
  // True when NanoVG's own drawing of the logical text is this layout (one run in the face, logical order).
  bool plain = true;
  std::vector<TextRun> runs;
  std::u32string logical;       // the text's characters in typed order
  std::vector<size_t> offsets;  // and the byte offset of each

  // The runs' widths and each logical character's advance (by byte offset) as last measured, with what they were
  // measured at: an unchanged label measures nothing anew per frame. Only the context's drawing thread touches them.
  struct Measured {
    float size = -1.f, spacing = 0.f, scale = 0.f;
    std::vector<float> widths, advances;
  };
  mutable Measured measured;
};

// The layout of [string, end) in the face; on the thread that draws the context.
std::shared_ptr<const TextRuns> LayOutTextRuns(NVGcontext* vg, int font, const char* string, const char* end);
// Lets the context's layouts go (the context is being deleted).
void ForgetTextRuns(NVGcontext* vg);

}  // namespace iplug::igraphics
