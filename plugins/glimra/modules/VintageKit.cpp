/*
 * Supplies the parts the vintage drawers share: LEDs collected into lists and filled together,
 * their fading afterglow, seven-segment text, a 21-LED bar and hash-based wear. The drawers read
 * one global set of detail factors, so that has to be set before they run. While drawing, they
 * also note in an optional global record what depended on the clock. ChangesAt later recomputes
 * those parts for another time and tells whether the picture would differ.
 */
#include "VintageKit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ViewDrawing.h"
#include "VintageVuParts.h"

namespace glimra_modules {

namespace {

VintageDetails gDetails;
// Not owned. While it is null the Note functions do nothing, so the drawers also work without a
// record.
FrameClockUse* gClockUse = nullptr;

NVGcolor Rgba(int r, int g, int b, int a) { return nvgRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }

int RoundHalfAway(double v) { return int(std::lround(v)); }

}  // namespace

VintageDetails VintageDetailsFrom(int wear, int glow, int lamp, int flicker)
{
  static constexpr float kWear[3] = {0.35f, 1.0f, 1.8f}, kGlow[3] = {0.5f, 1.0f, 1.6f},
                         kLamp[3] = {0.84f, 1.0f, 1.12f};
  VintageDetails d;
  // Clamping makes an out-of-range setting use the nearest table entry instead of reading past the
  // table.
  d.wear = kWear[std::clamp(wear, 0, 2)];
  d.glow = kGlow[std::clamp(glow, 0, 2)];
  d.lamp = kLamp[std::clamp(lamp, 0, 2)];
  d.flicker = std::clamp(flicker, 0, 2);
  return d;
}

const VintageDetails& CurrentVintageDetails() { return gDetails; }
void SetVintageDetails(const VintageDetails& details) { gDetails = details; }

LedRgb LedColour(int index)
{
  // The order has to match LedColourIndex, whose values index this table.
  static constexpr LedRgb kColours[5] = {{80, 255, 110}, {255, 214, 64}, {255, 62, 46}, {255, 150, 40}, {190, 255, 70}};
  return kColours[std::clamp(index, 0, 4)];
}

void LedBatches::AddUnlit(int colour, const ViewRect& r) { lists[size_t(std::clamp(colour, 0, 4))].push_back(r); }

void LedBatches::AddLit(int colour, int step, const ViewRect& r)
{
  // Amber (3) at step 8 lands in list 5 + 24 + 7 = 36; the highest, lime at step 8, is 44, the
  // last of kLists.
  lists[size_t(5 + 8 * std::clamp(colour, 0, 4) + std::clamp(step, 1, 8) - 1)].push_back(r);
}

// The lower clamp keeps a lit LED at step 1 even for brightness 0, so the step can index the lit
// lists directly. 0.25 gives step 2.
int LedStep(double brightness) { return std::clamp(RoundHalfAway(8.0 * brightness), 1, 8); }

// Paints in three passes: unlit bodies, then halos, then lit bodies. The order matters because the
// halos spread over neighbouring LEDs and must lie beneath the lit bodies. A glow of 0 or less
// drops the halo pass.
int DrawLedBatches(const LedBatches& batches, NVGcontext* vg, float r, float glow)
{
  int fills = 0;
  auto fillList = [&](const std::vector<ViewRect>& list, float grow, NVGcolor colour) {
    nvgBeginPath(vg);
    for (const ViewRect& q : list) nvgRoundedRect(vg, q.x - grow, q.y - grow, q.w + 2 * grow, q.h + 2 * grow, r + grow);
    nvgFillColor(vg, colour);
    nvgFill(vg);
    ++fills;
  };
  for (int c = 0; c < 5; ++c) {
    if (batches.lists[size_t(c)].empty()) continue;
    const LedRgb k = LedColour(c);
    fillList(batches.lists[size_t(c)], 0, Rgba(k.r, k.g, k.b, 20));
  }
  if (glow > 0) {
    // The glow setting acts twice, on the halo's spread s and on its alpha. Step 8 gives alpha 46
    // at setting 1.0 and 73 at 1.6.
    const float g = gDetails.glow, s = g * glow;
    for (int i = 0; i < 40; ++i) {
      const auto& list = batches.lists[size_t(5 + i)];
      if (list.empty()) continue;
      const LedRgb k = LedColour(i / 8);
      const int step = i % 8 + 1;
      const int alpha = std::min(int(float(step) * g * 46.0f * 0.125f), 255);
      fillList(list, s, Rgba(k.r, k.g, k.b, alpha));
    }
  }
  for (int i = 0; i < 40; ++i) {
    const auto& list = batches.lists[size_t(5 + i)];
    if (list.empty()) continue;
    const LedRgb k = LedColour(i / 8);
    // At step 1, f is 0.125, so amber (255, 150, 40) becomes (87, 13, 5): red keeps about a third
    // while green nearly vanishes.
    const float f = float(i % 8 + 1) * 0.125f;
    // Dim LEDs shift towards red, as filament-lit ones do.
    fillList(list, 0, Rgba(int(k.r * (0.25f + 0.75f * f)), int(k.g * f * (0.7f + 0.3f * f)), int(k.b * f), 255));
  }
  return fills;
}

// Fades the stored values and hands them out for the caller to change: it sets an LED's entry to 1
// while lit and reads the faded rest afterwards. The reference stays valid when other keys are
// added, since map nodes don't move. A different count starts again from zeros, and a second call
// with the same time doesn't fade twice.
std::vector<float>& GetLedAfterglow(NVGcontext* vg, uint32_t key, int count, double time)
{
  struct Entry {
    std::vector<float> values;
    double last = -1;
  };
  static std::map<std::pair<const void*, uint32_t>, Entry> cache;
  Entry& e = cache[{vg, key}];
  const size_t n = size_t(std::max(count, 0));
  if (e.values.size() == n) {
    const double dt = time - e.last;
    // A clock that ran backwards or a long pause clears the glow, so stale light doesn't reappear.
    if (dt < 0 || dt > 0.5) std::fill(e.values.begin(), e.values.end(), 0.0f);
    else if (dt > 0) {
      // A 1/60 s frame keeps about 79 %. From 1, the value drops below the drawers' 0.12 cutoff
      // after about 0.15 s.
      const float k = float(std::exp(-dt / 0.07));
      for (float& v : e.values) v *= k;
    }
  } else {
    e.values.assign(n, 0.0f);
  }
  e.last = time;
  return e.values;
}

void SetFrameClockUse(FrameClockUse* use) { gClockUse = use; }

void NoteAfterglowShown()
{
  if (gClockUse) gClockUse->afterglow = true;
}

void NoteLampShown(int flicker, float brightness)
{
  // A flicker of 0 or less leaves no note. With several notes in one frame the last one wins.
  if (!gClockUse || flicker <= 0) return;
  gClockUse->lampShown = true;
  gClockUse->lampFlicker = flicker;
  gClockUse->lamp = brightness;
}

bool FrameClockUse::ChangesAt(double time) const
{
  // An afterglow fades within half a second: every frame until none is left shows it differently.
  if (afterglow) return true;
  if (lampShown && VintageLampFlicker(time, lampFlicker) != lamp) return true;
  // Steps are compared, not raw brightness, because the step is what gets drawn; a flicker that
  // stays within one step needs no new frame. The stored wear and scale are reused so that only
  // time differs.
  for (const Segment& s : segments)
    if (LedStep(s.scale * SevenSegmentBrightness(s.seed, s.cell, s.segment, time, s.wear)) != s.step) return true;
  return false;
}

uint8_t SevenSegmentPattern(char c)
{
  // Bit j switches on segment j as numbered in addSegment, so 0x40, bit 6, is the middle bar. The
  // point isn't in the pattern; it comes from the cell.
  static constexpr uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  return c == '-' ? 0x40 : 0x00;
}

std::vector<SevenSegmentCell> SevenSegmentCells(const std::string& text, int cells)
{
  std::vector<SevenSegmentCell> out;
  for (char c : text) {
    if (c == '.') {
      // A point takes no cell of its own, and one with no character before it is dropped.
      if (!out.empty()) out.back().point = true;
    } else if (c == '-' || c == ' ' || (c >= '0' && c <= '9')) {
      out.push_back({c, false});
    }
  }
  // Both corrections work at the front, which keeps the text right-aligned. For 4 cells, "5.0"
  // gets two blanks before it, while "-123.4" loses its minus sign.
  const size_t n = size_t(std::max(cells, 0));
  if (out.size() > n) out.erase(out.begin(), out.begin() + std::ptrdiff_t(out.size() - n));
  if (out.size() < n) out.insert(out.begin(), n - out.size(), SevenSegmentCell{' ', false});
  return out;
}

namespace {

struct SegmentKeys {
  uint32_t S, k;
  double r1;
};

// Derives the noise keys of one segment; the loop amounts to adding cell times the constant, with
// 32-bit wrap-around. SevenSegmentBrightness and NoteSegmentShown both take r1 from here, so they
// agree on which segments flicker.
SegmentKeys SegmentKeysOf(uint32_t seed, int cell, int segment)
{
  uint32_t K = 0xC1CF3FC3u;
  for (int i = 0; i < cell; ++i) K += 0x85EBCA77u;
  const uint32_t k = (0x4823032Du - uint32_t(segment) * 0x3D4D51C3u) ^ K;
  const uint32_t S = seed * 0x9E3779B1u;
  return {S, k, WearUnit(S ^ k)};
}

// The low end of r1 marks dead segments and the high end flickering ones; the first test lets dead
// win. At wear 1.8 the limits are 0.0126 and 0.991.
bool SegmentFlickers(double r1, double W) { return !(r1 < 0.007 * W) && r1 > 1.0 - 0.005 * W; }

}  // namespace

void NoteSegmentShown(uint32_t seed, int cell, int segment, float wear, double scale, int step)
{
  // Other segments have a brightness that doesn't depend on time, so recording them would only
  // cost work in ChangesAt.
  if (gClockUse && SegmentFlickers(SegmentKeysOf(seed, cell, segment).r1, wear))
    gClockUse->segments.push_back({seed, cell, segment, wear, scale, step});
}

double SevenSegmentBrightness(uint32_t seed, int cell, int segment, double time, float wear)
{
  const auto [S, k, r1] = SegmentKeysOf(seed, cell, segment);
  const double W = wear;
  const double r2 = WearUnit((S + 0x6BE302D5u) ^ k);
  // Ordinary wear takes off up to 20 % times W. A low r1 multiplies that by 0.38 to 0.63, and a
  // still lower one replaces the result with a fixed 0.12, which is step 1.
  double P = 1.0 - r2 * 0.2 * W;
  if (r1 < 0.05 * W) P *= WearUnit((S - 0x2839FA56u) ^ k) * 0.25 + 0.38;
  if (r1 < 0.007 * W) {
    P = 0.12;
  } else if (SegmentFlickers(r1, W)) {
    // The hourly wrap keeps the sine arguments small. The product of two sines lets the factor
    // below wander between 0.45 and 1.
    const double m = std::fmod(time, 3600.0) * (6.0 + 6.0 * WearUnit((S + 0x43A9087Fu) ^ k));
    P *= (std::sin(2.37 * m + 1.3) * 0.5 * std::sin(m) + 0.5) * 0.55 + 0.45;
  }
  return P;
}

int SevenSegmentStep(uint32_t seed, int cell, int segment, double time, float wear)
{
  return LedStep(SevenSegmentBrightness(seed, cell, segment, time, wear));
}

void DrawSevenSegmentText(NVGcontext* vg, float right, float top, float h, const std::string& text, int n,
                          int colour, uint32_t seed, double time)
{
  const std::vector<SevenSegmentCell> cells = SevenSegmentCells(text, n);
  if (cells.empty()) return;
  const float p = 0.84f * h, u = 0.52f * h, t = std::max(0.12f * h, 1.5f), t2 = t / 2, g = 0.18f * t;
  const LedRgb k = LedColour(colour);
  nvgSave(vg);
  // The origin becomes the bottom right corner, so cells lie at negative x and tops at y = -h. The
  // skew then leans the digits to the right about their baseline.
  nvgTranslate(vg, right, top + h);
  nvgSkewX(vg, -0.1f);
  // Leading blanks are left out of the background glow only; their dark segments are still drawn.
  // With two blanks in 4 cells the glow starts at -2p.
  int blanks = 0;
  while (blanks < n && cells[size_t(blanks)].character == ' ' && !cells[size_t(blanks)].point) ++blanks;
  if (blanks < n) {
    const float A = float(blanks - n) * p;
    nvgBeginPath(vg);
    nvgRect(vg, A - 0.4f * h, -1.4f * h, 0.4f * h - A, 1.8f * h);
    nvgFillPaint(vg, nvgBoxGradient(vg, A, -h, -A, h, 0.2f * h, 0.6f * h, Rgba(k.r, k.g, k.b, 34),
                                    Rgba(k.r, k.g, k.b, 0)));
    nvgFill(vg);
  }
  auto addSegment = [&](float Xi, int j) {
    auto horizontal = [&](float yc) {
      nvgMoveTo(vg, Xi + g, yc);
      nvgLineTo(vg, Xi + g + t2, yc - t2);
      nvgLineTo(vg, Xi + u - g - t2, yc - t2);
      nvgLineTo(vg, Xi + u - g, yc);
      nvgLineTo(vg, Xi + u - g - t2, yc + t2);
      nvgLineTo(vg, Xi + g + t2, yc + t2);
      nvgClosePath(vg);
    };
    auto vertical = [&](float xc, float y0, float y1) {
      nvgMoveTo(vg, xc, y0 + g);
      nvgLineTo(vg, xc + t2, y0 + g + t2);
      nvgLineTo(vg, xc + t2, y1 - g - t2);
      nvgLineTo(vg, xc, y1 - g);
      nvgLineTo(vg, xc - t2, y1 - g - t2);
      nvgLineTo(vg, xc - t2, y0 + g + t2);
      nvgClosePath(vg);
    };
    switch (j) {
      case 0: horizontal(-h); break;
      case 1: vertical(Xi + u, -h, -h / 2); break;
      case 2: vertical(Xi + u, -h / 2, 0); break;
      case 3: horizontal(0); break;
      case 4: vertical(Xi, -h / 2, 0); break;
      case 5: vertical(Xi, -h, -h / 2); break;
      case 6: horizontal(-h / 2); break;
      default: nvgRect(vg, Xi + u + t2, -0.7f * t, 0.9f * t, 0.9f * t); break;
    }
  };
  // Lit segments are only collected here, because the path of unlit ones is still open and a new
  // nvgBeginPath would discard it. Sorting by step then needs one fill per step in use.
  std::vector<std::pair<int, int>> lit[8];
  nvgBeginPath(vg);
  for (int i = 0; i < n; ++i) {
    const float Xi = float(i - n) * p + (p - u) / 2;
    const uint8_t pattern = SevenSegmentPattern(cells[size_t(i)].character);
    for (int j = 0; j < 8; ++j) {
      const bool on = j == 7 ? cells[size_t(i)].point : ((pattern >> j) & 1) != 0;
      if (!on) {
        addSegment(Xi, j);
        continue;
      }
      const int step = SevenSegmentStep(seed, i, j, time, gDetails.wear);
      lit[step - 1].push_back({i, j});
      NoteSegmentShown(seed, i, j, gDetails.wear, 1.0, step);
    }
  }
  nvgFillColor(vg, Rgba(k.r, k.g, k.b, 18));
  nvgFill(vg);
  for (int s = 1; s <= 8; ++s) {
    if (lit[s - 1].empty()) continue;
    const float D = float(s) / 8.0f;
    nvgBeginPath(vg);
    for (const auto& [i, j] : lit[s - 1]) addSegment(float(i - n) * p + (p - u) / 2, j);
    nvgFillColor(vg, Rgba(int((0.7f * D + 0.3f) * k.r), int(D * k.g), int(D * k.b), 255));
    nvgFill(vg);
  }
  nvgRestore(vg);
}

int LedBarLitIndex(double value, bool valid)
{
  // NaN has to be caught first, as clamp would pass it on to lround. Otherwise -1 gives 0, 0 gives
  // 10 and 0.5 gives 15.
  if (!valid || std::isnan(value)) return -1;
  return std::clamp(RoundHalfAway((std::clamp(value, -1.0, 1.0) + 1.0) * 0.5 * 20.0), 0, 20);
}

// A rectangle taller than wide makes an upright bar with index 0 at the bottom; otherwise index 0
// is at the left. labels run from low to high and need three entries, while title may be null. The
// two neighbours of the lit LED glow at step 2.
void DrawLedBar(NVGcontext* vg, const ViewRect& r, double value, bool valid, bool correlation, const char* title,
                const char* const labels[3])
{
  const int L = LedBarLitIndex(value, valid);
  const bool vertical = r.h > r.w;
  LedBatches batches;
  for (int i = 0; i <= 20; ++i) {
    const ViewRect led = vertical ? ViewRect{r.x, r.y + r.h - r.h * (float(i) + 0.5f) / 21 - 3, r.w, 6}
                                  : ViewRect{r.x + r.w * (float(i) + 0.5f) / 21 - 3, r.y, 6, r.h};
    const int colour = correlation ? (i <= 8 ? kLedRed : i <= 11 ? kLedYellow : kLedGreen)
                                   : (std::abs(i - 10) > 3 ? kLedYellow : kLedGreen);
    if (L >= 0 && i == L) batches.AddLit(colour, 8, led);
    else if (L >= 0 && std::abs(i - L) == 1) batches.AddLit(colour, LedStep(0.25), led);
    else batches.AddUnlit(colour, led);
  }
  DrawLedBatches(batches, vg, 1.0f, 1.5f);
  using glimra_draw::Rgb;
  using glimra_draw::Text;
  if (vertical) {
    if (title) Text(vg, r.x + r.w / 2, r.y - 20, "Saira", 12, 1.5f, 1, Rgb(214, 205, 182, 170), title);
    static constexpr int kAt[3] = {0, 10, 20};
    for (int k = 0; k < 3; ++k)
      Text(vg, r.x + r.w + 5, r.y + r.h - r.h * (float(kAt[k]) + 0.5f) / 21, "Saira", 14, 0, 0,
           Rgb(214, 205, 182, 150), labels[k]);
  } else {
    if (title) Text(vg, r.x, r.y - 12, "Saira", 9, 2, 0, Rgb(214, 205, 182, 190), title);
    const float xs[3] = {r.x, r.x + r.w / 2, r.x + r.w};
    for (int k = 0; k < 3; ++k) Text(vg, xs[k], r.y + r.h + 11, "Saira", 14, 0, 1, Rgb(214, 205, 182, 150), labels[k]);
  }
}

// Shifts and odd multipliers can be undone, so different inputs give different hashes; 0 stays 0.
// The wear pattern hangs on these constants, and changing one moves every worn spot.
uint32_t WearHash(uint32_t v)
{
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  v ^= v >> 12;
  v *= 0x297A2D39u;
  v ^= v >> 15;
  return v;
}

}  // namespace glimra_modules
