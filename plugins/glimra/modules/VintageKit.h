#pragma once
// The vintage look's shared pieces: LED rows batched by colour and brightness, the LED afterglow, seven-segment
// displays, the 21-LED bar and the deterministic wear noise. UI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nanovg.h>

#include "ViewLayout.h"

namespace glimra_modules {

// Frame-wide factors of the VINTAGE DETAILS settings, set before the drawers of a frame run.
struct VintageDetails {
  float wear = 1.0f, glow = 1.0f, lamp = 1.0f;
  int flicker = 0;
};
VintageDetails VintageDetailsFrom(int wear, int glow, int lamp, int flicker);
const VintageDetails& CurrentVintageDetails();
void SetVintageDetails(const VintageDetails& details);

enum LedColourIndex { kLedGreen = 0, kLedYellow = 1, kLedRed = 2, kLedAmber = 3, kLedLime = 4 };
struct LedRgb {
  uint8_t r, g, b;
};
LedRgb LedColour(int index);

// Lists 0..4 unlit LEDs per colour; 5 + 8 * colour + (step - 1) lit at brightness step 1..8.
struct LedBatches {
  static constexpr int kLists = 45;
  std::array<std::vector<ViewRect>, kLists> lists;
  void AddUnlit(int colour, const ViewRect& r);
  void AddLit(int colour, int step, const ViewRect& r);
};
// Brightness 0..1 to a step 1..8.
int LedStep(double brightness);
// One fill per non-empty list: at most 85 fills. Returns the number of fills made.
int DrawLedBatches(const LedBatches& batches, NVGcontext* vg, float cornerRadius, float glow);

// The persistent array of (context, key), decayed to `time`: 70 ms afterglow, cleared after 0.5 s without a call.
std::vector<float>& GetLedAfterglow(NVGcontext* vg, uint32_t key, int count, double time);

// What of a frame came from the clock rather than from the view's state: lit worn segments that flicker, the VU
// lamp's flicker and LEDs still glowing after they went out. The view keeps it with the frame it drew to tell
// whether the same state would look different later.
struct FrameClockUse {
  struct Segment {
    uint32_t seed;
    int cell, segment;
    float wear;
    double scale;  // of the segment's brightness
    int step;
  };
  std::vector<Segment> segments;
  bool lampShown = false;
  int lampFlicker = 0;
  float lamp = 1.0f;
  bool afterglow = false;

  bool ChangesAt(double time) const;
};
// The record of the frame being drawn (null outside a frame); the view sets it around its frame.
void SetFrameClockUse(FrameClockUse* use);
// The drawers' notes: an unlit LED drawn with its afterglow; the lamp drawn at a flicker setting and brightness.
void NoteAfterglowShown();
void NoteLampShown(int flicker, float brightness);
// A lit segment (or LED) drawn at step LedStep(scale * SevenSegmentBrightness(...)); kept when that follows the clock.
void NoteSegmentShown(uint32_t seed, int cell, int segment, float wear, double scale, int step);

struct SevenSegmentCell {
  char character;
  bool point;
  bool operator==(const SevenSegmentCell&) const = default;
};
// Right-aligned cells of a display text: the last `cells` characters of "-", "0".."9" and space; "." marks the
// cell before it.
std::vector<SevenSegmentCell> SevenSegmentCells(const std::string& text, int cells);
uint8_t SevenSegmentPattern(char c);
// The brightness step 1..8 of lit segment `segment` (7 = point) of cell `cell`.
// The wear brightness 0..1 of segment `segment` (7 = point) of cell `cell`: weak, dead and flickering segments.
double SevenSegmentBrightness(uint32_t seed, int cell, int segment, double time, float wear);
int SevenSegmentStep(uint32_t seed, int cell, int segment, double time, float wear);
void DrawSevenSegmentText(NVGcontext* vg, float right, float top, float height, const std::string& text, int cells,
                          int colour, uint32_t seed, double time);

// 21 LEDs for a value in -1..+1: the lit LED index, or -1 when invalid.
int LedBarLitIndex(double value, bool valid);
void DrawLedBar(NVGcontext* vg, const ViewRect& r, double value, bool valid, bool correlation, const char* title,
                const char* const labels[3]);

uint32_t WearHash(uint32_t v);
inline double WearUnit(uint32_t v) { return double(WearHash(v) & 0xFFFFFFu) * (1.0 / 16777216.0); }

}  // namespace glimra_modules

namespace glimra_modules {

// The vintage module frame; returns the inner screen (frame inset by 8) in which the drawers draw.
ViewRect DrawVintagePanel(NVGcontext* vg, const ViewRect& frame);
// A small inset screen behind readouts.
void DrawVintageScreen(NVGcontext* vg, const ViewRect& r);
// Stains, sheen, scratches, arcs and dust from the seed alone, scaled by the frame's wear factor.
void DrawVintageWear(NVGcontext* vg, const ViewRect& r, uint32_t seed);

}  // namespace glimra_modules

namespace glimra_modules {

// A mechanical round push button and a hand-written tape label, used by several vintage faces.
void DrawVintageRoundButton(NVGcontext* vg, float cx, float cy, float r, bool pressed);
void DrawTapeLabel(NVGcontext* vg, const ViewRect& r, const char* text, uint32_t key, float angle);
void DrawVintageResetButton(NVGcontext* vg, const ViewRect& r, bool hovered, uint32_t key);

}  // namespace glimra_modules
