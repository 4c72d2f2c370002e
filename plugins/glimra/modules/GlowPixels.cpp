#include "GlowPixels.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "kit/graphics/VectorFloat.h"

namespace glimra_modules {

namespace {

using vector_float::NonNegative;

// The loops take restrict-qualified parameters: through local pointers the compiler gives up on vectorising them.

// E and H of a row, and the span from its first to its last cell with E + H at least `faint`, found in the same
// vector pass (the first and last such index as masked minimum and maximum); `anyHot` tells whether any H is other
// than zero. The blur's running sums may leave a rounding below zero where the picture is empty.
VECTOR_FLOAT_WIDE CellSpan Levels(const float* __restrict energy, const float* __restrict blurredEnergy,
                                  float energyHalo, const float* __restrict hot, const float* __restrict blurredHot,
                                  float hotHalo, int cells, float faint, float* __restrict e, float* __restrict h,
                                  bool& anyHot)
{
  int32_t first = cells, last = -1;
  uint32_t hotBits = 0;
  for (int32_t j = 0; j < cells; ++j) {
    e[j] = NonNegative(energy[j] + blurredEnergy[j] * energyHalo);
    h[j] = NonNegative(hot[j] + blurredHot[j] * hotHalo);
    hotBits |= std::bit_cast<uint32_t>(h[j]);
    const int32_t lit = -int32_t(!vector_float::LessNonNegative(e[j] + h[j], faint));
    const int32_t low = (j & lit) | (cells & ~lit), high = (j & lit) | ~lit;
    first = low < first ? low : first;
    last = high > last ? high : last;
  }
  anyHot = hotBits != 0;
  return last < 0 ? CellSpan{cells, cells} : CellSpan{first, last + 1};
}

// The three falloffs of each cell in one pass, straight from its levels.
VECTOR_FLOAT_WIDE void Falloffs(const float* __restrict e, const float* __restrict h, int count, const float* baseY,
                                const float* hotY, float* __restrict red, float* __restrict green,
                                float* __restrict blue)
{
  using vector_float::ExpOfNegated;
  const float b0 = baseY[0], b1 = baseY[1], b2 = baseY[2], h0 = hotY[0], h1 = hotY[1], h2 = hotY[2];
  for (int j = 0; j < count; ++j) {
    const float white = NonNegative(e[j] + h[j] - 1.2f) * (0.25f * 1.4f);
    red[j] = ExpOfNegated(b0 * e[j] + h0 * h[j] + white);
    green[j] = ExpOfNegated(b1 * e[j] + h1 * h[j] + white);
    blue[j] = ExpOfNegated(b2 * e[j] + h2 * h[j] + white);
  }
}

// One frame of afterglow for `count` cells: each (at least 0) times the fade, 0 below 1e-20; returns the span from
// the first to the last cell left other than zero (as in Levels).
VECTOR_FLOAT_WIDE CellSpan FadeSpan(float* __restrict cell, int32_t count, float fade)
{
  int32_t first = count, last = -1;
  for (int32_t j = 0; j < count; ++j) {
    cell[j] = vector_float::FlushBelow(cell[j] * fade, 1e-20f);
    const int32_t lit = -int32_t((std::bit_cast<int32_t>(cell[j]) & 0x7fffffff) != 0);
    const int32_t low = (j & lit) | (count & ~lit), high = (j & lit) | ~lit;
    first = low < first ? low : first;
    last = high > last ? high : last;
  }
  return last < 0 ? CellSpan{} : CellSpan{first, last + 1};
}

// The table's steps: 2^13 to an octave of E from 2^-10 up, found from the float bits of E (at least +0). Below
// 2^-10 no colour lifts a pixel off the unlit one.
constexpr int kTableShift = 23 - 13;
constexpr int32_t kTableLow = (127 - 10) << 23;
constexpr int32_t kTableSteps = 13 << 13;

inline int32_t TableStep(float e)
{
  const int32_t step = (std::bit_cast<int32_t>(e) - kTableLow) >> kTableShift;
  const int32_t above = step > 0 ? step : 0;
  return above < kTableSteps - 1 ? above : kTableSteps - 1;
}

// Pixels looked up from the levels E = max(energy + blurred x halo, 0), worked out as Levels does.
VECTOR_FLOAT_WIDE void LookUpWords(const float* __restrict energy, const float* __restrict blurred, float halo,
                                   int count, const uint32_t* __restrict table, uint8_t* __restrict out)
{
  for (int j = 0; j < count; ++j) {
    const uint32_t word = table[TableStep(NonNegative(energy[j] + blurred[j] * halo))];
    std::memcpy(out + 4 * j, &word, 4);
  }
}

// The same where a word of 0 (transparent) keeps the colour bytes already there; chosen with masks, which the
// compiler vectorises.
VECTOR_FLOAT_WIDE void LookUpWordsKeepingColour(const float* __restrict energy, const float* __restrict blurred,
                                                float halo, int count, const uint32_t* __restrict table,
                                                uint8_t* __restrict out)
{
  const uint32_t colour = vector_float::PixelWord(255, 255, 255, 0);
  for (int j = 0; j < count; ++j) {
    const uint32_t word = table[TableStep(NonNegative(energy[j] + blurred[j] * halo))];
    uint32_t old;
    std::memcpy(&old, out + 4 * j, 4);
    const uint32_t transparent = 0u - uint32_t(word == 0);
    const uint32_t result = (word & ~transparent) | (old & colour & transparent);
    std::memcpy(out + 4 * j, &result, 4);
  }
}

}  // namespace

bool FadeCells(std::vector<float>& cells, float fade)
{
  return !FadeSpan(cells.data(), int32_t(cells.size()), fade).Empty();
}

void GlowSpans::Forget()
{
  energy.clear();
  hot.clear();
}

void GlowSpans::Find(const std::vector<float>& energyCells, const std::vector<float>& hotCells, int w, int h)
{
  energy = SpansOf(energyCells, w, h);
  hot = SpansOf(hotCells, w, h);
}

bool GlowSpans::HotLit() const
{
  return std::any_of(hot.begin(), hot.end(), [](CellSpan s) { return !s.Empty(); });
}

namespace {

// A layer's fade inside its spans, each shrunk to the cells left; whether any is left.
bool FadeLayer(std::vector<float>& cells, RowSpans& spans, int w, float fade)
{
  bool any = false;
  for (size_t r = 0; r < spans.size(); ++r) {
    CellSpan& span = spans[r];
    if (span.Empty()) continue;
    const CellSpan left = FadeSpan(cells.data() + r * size_t(w) + size_t(span.begin), span.end - span.begin, fade);
    span = left.Empty() ? CellSpan{} : CellSpan{span.begin + left.begin, span.begin + left.end};
    any = any || !left.Empty();
  }
  return any;
}

}  // namespace

bool GlowSpans::Fade(std::vector<float>& energyCells, std::vector<float>& hotCells, int w, float fade)
{
  FadeLayer(energyCells, energy, w, fade);
  return FadeLayer(hotCells, hot, w, fade);
}

void GlowSpans::Deposit(int row, int column, double toEnergy, double toHot)
{
  if (toEnergy > 0) energy[size_t(row)].Include(column);
  if (toHot > 0) hot[size_t(row)].Include(column);
}

void GlowTable::Prepare(const uint8_t base[3], GlowBytes bytes, bool transparentKeepsColour)
{
  if (base_[0] == base[0] && base_[1] == base[1] && base_[2] == base[2] && bytes_ == bytes &&
      keepColour_ == transparentKeepsColour && !words_.empty())
    return;
  for (int k = 0; k < 3; ++k) base_[k] = base[k];
  bytes_ = bytes;
  keepColour_ = transparentKeepsColour;
  constexpr float kFold = 1.4f / 255;
  const float baseY[3] = {kFold * base[0], kFold * base[1], kFold * base[2]}, hotY[3] = {0, 0, 0};
  // The pixels of levels in batches, worked out as a row's cells are: the first and last level of each step, then
  // the middle one of the steps across a change.
  constexpr int kBatch = 4096;
  std::vector<float> levels(kBatch), zeros(kBatch, 0.0f), planes(3 * size_t(kBatch));
  auto pixelsOf = [&](int32_t count, auto levelOf, auto store) {
    std::vector<uint32_t> words(kBatch);
    for (int32_t from = 0; from < count; from += kBatch) {
      const int n = int(std::min<int32_t>(kBatch, count - from));
      for (int i = 0; i < n; ++i) levels[size_t(i)] = levelOf(from + i);
      Falloffs(levels.data(), zeros.data(), n, baseY, hotY, planes.data(), planes.data() + kBatch,
               planes.data() + 2 * kBatch);
      std::fill(words.begin(), words.end(), 0u);
      bytes(planes.data(), planes.data() + kBatch, planes.data() + 2 * kBatch, n,
            reinterpret_cast<uint8_t*>(words.data()));
      for (int i = 0; i < n; ++i) store(from + i, words[size_t(i)]);
    }
  };
  auto levelAt = [](int32_t bits) { return std::bit_cast<float>(bits); };
  words_.resize(size_t(kTableSteps));
  pixelsOf(
      kTableSteps, [&](int32_t step) { return step == 0 ? 0.0f : levelAt(kTableLow + (step << kTableShift)); },
      [&](int32_t step, uint32_t word) { words_[size_t(step)] = word; });
  std::vector<int32_t> changing;
  pixelsOf(
      kTableSteps, [&](int32_t step) { return levelAt(kTableLow + ((step + 1) << kTableShift) - 1); },
      [&](int32_t step, uint32_t word) {
        if (word != words_[size_t(step)]) changing.push_back(step);
      });
  pixelsOf(
      int32_t(changing.size()),
      [&](int32_t i) { return levelAt(kTableLow + (changing[size_t(i)] << kTableShift) + (1 << (kTableShift - 1))); },
      [&](int32_t i, uint32_t word) { words_[size_t(changing[size_t(i)])] = word; });
}

void GlowTable::LookUp(const float* energy, const float* blurred, float halo, int count, uint8_t* out) const
{
  if (keepColour_) LookUpWordsKeepingColour(energy, blurred, halo, count, words_.data(), out);
  else LookUpWords(energy, blurred, halo, count, words_.data(), out);
}

CellSpan GlowRowPixels(const GlowRow& row, int cells, CellSpan within, float faint, const uint8_t base[3],
                       const uint8_t hot[3], GlowBytes bytes, const GlowTable* table, float* planes,
                       uint8_t* pixels)
{
  const size_t n = size_t(cells);
  if (within.Empty()) return {};
  if (table && !row.anyHot) {
    // Every cell looked up straight from its layers, the faint ones too (they come out as the unlit pixel).
    const int b = within.begin;
    table->LookUp(row.energy + b, row.blurredEnergy + b, row.energyHalo, within.end - b, pixels + 4 * b);
    return within;
  }
  float* e = planes + 3 * n;
  float* h = planes + 4 * n;
  const int b = within.begin;
  bool anyHot = false;
  CellSpan lit = Levels(row.energy + b, row.blurredEnergy + b, row.energyHalo, row.hot + b, row.blurredHot + b,
                        row.hotHalo, within.end - b, faint, e + b, h + b, anyHot);
  if (lit.Empty()) return {};
  lit = {lit.begin + b, lit.end + b};
  // The cells from the first to the last with hot glow are worked out; the others can be looked up.
  CellSpan worked = lit;
  if (table) {
    worked = {};
    if (anyHot) {
      int first = lit.begin, last = lit.end - 1;
      while (first <= last && h[first] == 0.0f) ++first;
      while (last >= first && h[last] == 0.0f) --last;
      if (first <= last) worked = {first, last + 1};
    }
    ForEachOutside(lit, worked, [&](int begin, int end) {
      table->LookUp(e + begin, e + begin, 0.0f, end - begin, pixels + 4 * begin);
    });
  }
  if (!worked.Empty()) {
    const int first = worked.begin, count = worked.end - worked.begin;
    constexpr float kFold = 1.4f / 255;
    const float baseY[3] = {kFold * base[0], kFold * base[1], kFold * base[2]};
    const float hotY[3] = {kFold * hot[0], kFold * hot[1], kFold * hot[2]};
    Falloffs(e + first, h + first, count, baseY, hotY, planes + first, planes + n + first, planes + 2 * n + first);
    bytes(planes + first, planes + n + first, planes + 2 * n + first, count, pixels + 4 * first);
  }
  return lit;
}

void GlowRows::Start(const float* energy, const float* hot, const GlowSpans& spans, int w, int h, int rx, int ry,
                     float energyHalo, float hotHalo, bool hotLit, bool full)
{
  energy_ = energy;
  hot_ = hot;
  spans_ = &spans;
  w_ = w;
  hotLit_ = hotLit;
  energyHalo_ = energyHalo;
  // An all-zero hot layer has an all-zero halo.
  hotHalo_ = hotLit ? hotHalo : 0.0f;
  if (zeros_.size() != size_t(std::max(w, 0))) zeros_.assign(size_t(std::max(w, 0)), 0.0f);
  if (full || shown_.size() != size_t(std::max(h, 0))) shown_.assign(size_t(std::max(h, 0)), CellSpan{0, w});
  if (energyHalo_ > 0) energyRows_.Start(energy, w, h, rx, ry, &spans.energy);
  if (hotHalo_ > 0) hotRows_.Start(hot, w, h, rx, ry, &spans.hot);
}

GlowRow GlowRows::Row(int r, CellSpan& within)
{
  const int k = r % BoxBlurRows::kGroup;
  if (k == 0) {
    if (energyHalo_ > 0) energyRows_.Next();
    if (hotHalo_ > 0) hotRows_.Next();
  }
  const size_t first = size_t(r) * size_t(w_);
  GlowRow row{energy_ + first, energy_ + first, 0.0f, zeros_.data(), zeros_.data(), 0.0f, false};
  within = spans_->energy[size_t(r)];
  if (energyHalo_ > 0) {
    row.blurredEnergy = energyRows_.Row(k);
    row.energyHalo = energyHalo_;
    within = within.United(energyRows_.Span(k));
  }
  if (hotLit_) {
    row.hot = row.blurredHot = hot_ + first;
    row.anyHot = !spans_->hot[size_t(r)].Empty();
    within = within.United(spans_->hot[size_t(r)]);
  }
  if (hotHalo_ > 0) {
    row.blurredHot = hotRows_.Row(k);
    row.hotHalo = hotHalo_;
    row.anyHot = row.anyHot || !hotRows_.Span(k).Empty();
    within = within.United(hotRows_.Span(k));
  }
  return row;
}

}  // namespace glimra_modules
