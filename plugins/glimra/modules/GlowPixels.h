#pragma once
// The work both glow pictures share (the stereo spectrum's Glow rendering and the goniometer's): the afterglow
// fade, and per row a cell's energy E and hot H with their blurred halos and per colour channel k the falloff
// e^-y_k with y_k = 1.4 ((base_k E + hot_k H) / 255 + white), white = max(E + H - 1.2, 0) / 4.
#include <cstdint>
#include <vector>

#include "BoxBlur.h"
#include "CellSpans.h"

namespace glimra_modules {

// One frame of afterglow: every cell (at least 0) times the fade. A cell faded below 1e-20, far under anything a
// pixel shows, becomes 0, so a picture left quiet does not sink into the slow subnormal range of floats. Returns
// whether any cell is left other than zero, found in the same pass.
bool FadeCells(std::vector<float>& cells, float fade);

// Where a glow picture's two layers hold anything, per row: kept by the frame's steps (a fade shrinks each span to
// the cells left, a deposit widens it) and found again from the cells after anything else wrote them.
struct GlowSpans {
  RowSpans energy, hot;

  // Whether they are kept for pictures of h rows; a picture forgets them when its cells are written otherwise.
  bool Known(int h) const { return energy.size() == size_t(h) && hot.size() == size_t(h); }
  void Forget();
  void Find(const std::vector<float>& energyCells, const std::vector<float>& hotCells, int w, int h);
  bool HotLit() const;  // whether any hot cell may be other than zero
  // One frame of afterglow over the layers (w cells to a row), inside the spans only; returns HotLit().
  bool Fade(std::vector<float>& energyCells, std::vector<float>& hotCells, int w, float fade);
  // Row `row` got something at `column` (an amount of 0 changes nothing).
  void Deposit(int row, int column, double toEnergy, double toHot);
};

struct GlowRow {
  const float* energy;
  const float* blurredEnergy;  // may be `energy` itself with a halo gain of 0
  float energyHalo;
  const float* hot;
  const float* blurredHot;
  float hotHalo;
  bool anyHot = true;  // false when both hot inputs are all zero
};

// Turns the falloffs of `count` cells (e^-y for red, green and blue) into RGBA pixels at `out`.
using GlowBytes = void (*)(const float* red, const float* green, const float* blue, int count, uint8_t* out);

// The pixels of cells without hot glow by their energy level E, looked up instead of worked out: a table over the
// float bits of E, 2^13 steps to an octave from 2^-10 to 8 (below, the first; above, the last). A step whose first
// and last levels give the same pixel holds it for every level between, the pixels following E steadily; a step
// across a change holds the pixel of its middle level, so the levels nearest a change can come out one unit off in
// a channel.
class GlowTable {
public:
  // For pixels from `bytes` with the given base colour; the work is done again only when the colour changes.
  // transparentKeepsColour: a pixel looked up as 0 (transparent) keeps the colour bytes it had.
  void Prepare(const uint8_t base[3], GlowBytes bytes, bool transparentKeepsColour);
  // Pixels of `count` cells from their levels E = max(energy + blurred x halo, 0).
  void LookUp(const float* energy, const float* blurred, float halo, int count, uint8_t* out) const;

private:
  std::vector<uint32_t> words_;
  int base_[3] = {-1, -1, -1};
  GlowBytes bytes_ = nullptr;
  bool keepColour_ = false;
};

// The pixels of a row of `cells` cells: writes the pixels of a span holding every cell with E + H at least `faint`
// and returns it; the pixels outside are left as they are. Only cells inside `within` are looked at: all four inputs
// are zero outside it. Cells without hot glow come from `table` when one is given, the others from their falloffs.
// `planes`: 5 x cells floats of working space.
CellSpan GlowRowPixels(const GlowRow& row, int cells, CellSpan within, float faint, const uint8_t base[3],
                       const uint8_t hot[3], GlowBytes bytes, const GlowTable* table, float* planes,
                       uint8_t* pixels);

// A glow picture's rows in order with their halos, the layers' blurs a few rows at a time so each blurred row is
// used while it is still in the cache, and no work where both layers are empty. It remembers what each row's last
// paint lit, so pixels are rewritten only where something is or was. Kept by its picture so a frame allocates
// nothing once the size settles.
class GlowRows {
public:
  // Starts a frame over the layers (w x h cells; every cell outside its row's span zero). No halo where its gain is
  // 0; hotLit false when every hot cell is zero (then the hot layer is not read at all). full: every pixel of the
  // picture is to be painted, not only those lit now or in the last paint.
  void Start(const float* energy, const float* hot, const GlowSpans& spans, int w, int h, int rx, int ry,
             float energyHalo, float hotHalo, bool hotLit, bool full);
  // Row r, taken in order from 0, and the span of its cells that may hold anything.
  GlowRow Row(int r, CellSpan& within);
  // Row r's span lit now: calls unlit(begin, end) for the pixels that may have been lit before and are not now.
  template <class F>
  void Lit(int r, CellSpan lit, F unlit)
  {
    ForEachOutside(shown_[size_t(r)], lit, unlit);
    shown_[size_t(r)] = lit;
  }
  // The picture's pixels were all written otherwise: the next frame paints every one.
  void ForgetLit() { shown_.clear(); }

private:
  const float *energy_ = nullptr, *hot_ = nullptr;
  const GlowSpans* spans_ = nullptr;
  int w_ = 0;
  float energyHalo_ = 0, hotHalo_ = 0;
  bool hotLit_ = false;
  BoxBlurRows energyRows_, hotRows_;
  std::vector<float> zeros_;
  RowSpans shown_;  // per row, the span its last paint lit
};

}  // namespace glimra_modules
