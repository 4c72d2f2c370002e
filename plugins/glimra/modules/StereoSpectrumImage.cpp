/*
 * Turns left and right level curves into a fading picture of stereo position, one image row per
 * curve point, and draws it with NanoVG. Update is the entry: it settles size, style and colours,
 * refreshes the curves, then hands them to Accumulate (soft spots) or AccumulateGlow (random
 * streaks), which repaint the RGBA pixels. Both share PrepareRows for row intensity and the energy
 * layer for the fading light; the glow style adds a hot layer and tracks lit cells in spans.
 * DrawStereoSpectrumImage must come after Update, since it uploads whatever pixels hold.
 */
#include "StereoSpectrumImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BoxBlur.h"
#include "GlowPixels.h"
#include "Snapshot.h"
#include "SpectrumCurveState.h"
#include "StereoSpectrumScales.h"
#include "ViewState.h"
#include "kit/graphics/VectorFloat.h"

namespace glimra_modules {

namespace {

constexpr int kStereoSpectrumKind = 7;
// Indexed by blur. The spot is exp(-d^e), so a larger exponent gives a flatter top and steeper
// edge: at d = 0.5, exponent 4 leaves 0.94 where exponent 1 leaves 0.61.
constexpr double kSpotExponent[5] = {4.0, 2.0, 1.0, 1.0, 1.0};
constexpr float kBlurScale[5] = {0, 0.55f, 1.0f, 1.6f, 2.4f};
constexpr float kHaloGain[5] = {0, 0.6f, 1.0f, 1.3f, 1.6f};
constexpr double kBase[3] = {14, 15, 18};
constexpr float kSilentDb = -199.0f;

uint8_t Truncate(double v) { return uint8_t(int(std::clamp(v, 0.0, 255.0))); }
// Keeps the top 24 bits, giving a value from 0 up to but not including 1. The low bits of a
// power-of-two congruential generator repeat quickly, so they are dropped.
double Unit(uint32_t x) { return double(x >> 8) * (1.0 / 16777216.0); }
int RoundHalfAway(double v) { return int(std::lround(v)); }

// Glow pixels from the falloff e^-y of each channel: truncate((1 - c) b + 255 c) with c = 1 - e^-y, that is
// 255 - (255 - b) e^-y.
VECTOR_FLOAT_WIDE void GlowBytesOf(const float* __restrict red, const float* __restrict green,
                                   const float* __restrict blue, int count, uint8_t* __restrict out)
{
  const float span0 = float(255 - kBase[0]), span1 = float(255 - kBase[1]), span2 = float(255 - kBase[2]);
  for (int j = 0; j < count; ++j) {
    // The clamp follows the truncation to int. With base 14, a falloff of 1 gives 14, 0.5 gives
    // 134 and 0 gives 255.
    const uint32_t c0 = uint32_t(std::clamp(int32_t(255.0f - span0 * red[j]), 0, 255));
    const uint32_t c1 = uint32_t(std::clamp(int32_t(255.0f - span1 * green[j]), 0, 255));
    const uint32_t c2 = uint32_t(std::clamp(int32_t(255.0f - span2 * blue[j]), 0, 255));
    const uint32_t word = vector_float::PixelWord(c0, c1, c2, 255);
    std::memcpy(out + 4 * j, &word, 4);
  }
}

}  // namespace

float StereoSpectrumThickness(int item)
{
  static constexpr float k[4] = {0.45f, 0.7f, 1.0f, 1.7f};
  return k[std::clamp(item, 0, 3)];
}

Palette StereoSpectrumVintagePalette()
{
  static constexpr PaletteStop kGreen[5] = {{0.0, {4, 10, 6}},        {0.3, {10, 40, 20}},   {0.6, {40, 150, 75}},
                                            {0.85, {110, 255, 150}}, {1.0, {225, 255, 230}}};
  return BuildPaletteFromStops(kGreen, 5);
}

// Picks the grid from the plot size. A plot 600 wide at thickness 1 gets 400 columns in the glow
// style, while the plain style works out 200 and is held to 160. A non-finite quotient becomes 0
// and so ends at the lower limit.
StereoSpectrumSize StereoSpectrumSizeFor(float w, float h, bool glow, float t)
{
  auto trunc = [](double v) { return std::isfinite(v) ? std::trunc(v) : 0.0; };
  double W = glow ? std::clamp(trunc(w / (1.5 * t)), 48.0, 512.0) : std::clamp(trunc(w / 3.0), 24.0, 160.0);
  const double rowHeight = glow ? 2.0 * t : 2.0;
  const double H = std::clamp(trunc(h / rowHeight), 2.0, double(StereoSpectrumImage::kMaxHeight));
  W = std::clamp(W, 2.0, double(StereoSpectrumImage::kMaxWidth));
  return {int(W), int(H)};
}

// Linear congruential step; unsigned overflow supplies the modulo 2^32, so the sequence depends
// only on the starting value of random.
uint32_t StereoSpectrumImage::Next()
{
  random = 1664525u * random + 1013904223u;
  return random;
}

// Returns true only when the size changed, and then all accumulated light is lost. The buffers
// must be resized before Repaint, which walks W * H cells. newImage makes the next draw create a
// new texture, because an existing one keeps its dimensions.
bool StereoSpectrumImage::Resize(int columns, int rows)
{
  if (columns == W && rows == H) return false;
  W = columns;
  H = rows;
  const size_t cells = size_t(W) * size_t(H);
  energy.assign(cells, 0.0f);
  hot.assign(cells, 0.0f);
  rowAverage.assign(size_t(H), 0.0);
  lastPosition.assign(size_t(H), -1.0f);
  pixels.assign(cells * 4, 0);
  spans.Forget();
  Repaint();
  newImage = true;
  return true;
}

void StereoSpectrumImage::Clear()
{
  std::fill(energy.begin(), energy.end(), 0.0f);
  std::fill(hot.begin(), hot.end(), 0.0f);
  std::fill(rowAverage.begin(), rowAverage.end(), 0.0);
  // Back at the floor, so the next peak becomes the reference at once instead of being measured
  // against an old loud one.
  reference = -200;
  Repaint();
}

// Converts dB to amplitude and takes the balance (r - l) / (r + l), from -1 for left only to 1 for
// right only. The -200 dB floor keeps both amplitudes above zero, so the division is always
// defined for finite levels.
double StereoSpectrumImage::ColumnOf(double a, double b) const
{
  const double l = std::pow(10.0, std::max(a, -200.0) / 20.0), r = std::pow(10.0, std::max(b, -200.0) / 20.0);
  const double g = std::clamp((r - l) / (r + l), -1.0, 1.0);
  return (StereoWarp(g) + 1.0) / 2.0 * (W - 1);
}

// Fills rowSum with the power sum of both channels in dB (-20 and -20 give about -17) and
// rowIntensity with its place inside the range below the reference. With range 60 and reference
// -17, a row at -47 gets 0.5. Returns false, changing nothing, when a curve has fewer than H
// points.
bool StereoSpectrumImage::PrepareRows(const std::vector<float>& left, const std::vector<float>& right, double range,
                                      double dt)
{
  if (W < 1 || left.size() < size_t(H) || right.size() < size_t(H)) return false;
  rowSum.resize(size_t(H));
  rowIntensity.resize(size_t(H));
  double peak = -200;
  for (int i = 0; i < H; ++i) {
    const double a = std::max(double(left[size_t(i)]), -200.0), b = std::max(double(right[size_t(i)]), -200.0);
    rowSum[size_t(i)] = float(10.0 * std::log10(std::pow(10.0, a / 10) + std::pow(10.0, b / 10) + 1e-30));
    peak = i == 0 ? rowSum[0] : std::max(peak, double(rowSum[size_t(i)]));
  }
  // Rises at once to a louder peak but sinks by at most 6 dB per second, so a short pause does not
  // brighten the quiet rows abruptly.
  reference = std::max(peak, reference - 6.0 * dt);
  const double r = std::max(range, 6.0);
  for (int i = 0; i < H; ++i) {
    // A row with nothing in either channel (the curves' -200 dB, or within a decibel of it where their fall stops
    // short) is silence, not a signal in the middle: without this, silence alone would be its own loudest row and
    // draw a full-bright line at the centre.
    const bool silent = std::max(left[size_t(i)], right[size_t(i)]) <= kSilentDb;
    rowIntensity[size_t(i)] =
        silent ? 0.0f : float(std::clamp((rowSum[size_t(i)] - reference + r) / r, 0.0, 1.0));
  }
  return true;
}

// Plain style: fades the old light, then merges one spot per audible row by maximum. A steady
// signal therefore holds at its intensity rather than building up from frame to frame.
void StereoSpectrumImage::Accumulate(const std::vector<float>& left, const std::vector<float>& right, double range,
                                     double dt, double afterglow)
{
  if (!PrepareRows(left, right, range, dt)) return;
  // Exponential in elapsed time, so the decay does not depend on frame rate: with afterglow 0.7,
  // light falls to 37% after 0.7 seconds.
  const float fade = float(std::exp(-dt / std::max(afterglow, 0.05)));
  FadeCells(energy, fade);
  // Energy is written here without reporting to spans, so what they recorded no longer holds.
  spans.Forget();
  // Spot width in columns: 160 columns at thickness 1 give s = 4 and A = 32. Beyond 3 s even the
  // softest exponent leaves only about 1% of the light, which is why the loop stops there.
  const double s = std::max(std::max(W / 40.0, 1.2) * thickness, 0.6), A = 2 * s * s;
  const double e = kSpotExponent[std::clamp(blur, 0, 4)];
  for (int i = 0; i < H; ++i) {
    const double I = rowIntensity[size_t(i)];
    if (!(I > 0)) continue;
    const double K = ColumnOf(left[size_t(i)], right[size_t(i)]);
    // Curve point 0 goes into the bottom image row. AccumulateGlow flips rows the same way.
    float* row = &energy[size_t(H - 1 - i) * size_t(W)];
    const int j0 = std::max(int(std::floor(K - 3 * s)), 0), j1 = std::min(int(std::ceil(K + 3 * s)), W - 1);
    for (int j = j0; j <= j1; ++j) {
      const double d = (j - K) * (j - K) / A;
      row[j] = std::max(row[j], float(I * std::exp(-std::pow(d, e))));
    }
  }
  Repaint();
}

// Glow style: fades both layers, then, when streaks is set, adds random streaks around each row's
// position. Without streaks the fade, row averages and last positions still advance. Light is
// added here rather than merged, so repeated streaks build up.
void StereoSpectrumImage::AccumulateGlow(const std::vector<float>& left, const std::vector<float>& right,
                                         double range, double dt, double afterglow, bool streaks)
{
  if (!PrepareRows(left, right, range, dt)) return;
  const float fade = float(std::exp(-dt / std::max(0.6 * afterglow, 0.05)));
  // Scans the layers only when the spans are unknown; afterwards Fade and Deposit keep them
  // current.
  if (!spans.Known(H)) spans.Find(energy, hot, W, H);
  // Whether the hot layer holds anything, known from its fade and the streaks without another pass over it.
  bool hotLit = spans.Fade(energy, hot, W, fade);
  const double follow = 1.0 - std::exp(-dt / 3.0), m = std::max(W / 60.0, 1.5);
  for (int i = 0; i < H; ++i) {
    const double S = rowSum[size_t(i)], I = rowIntensity[size_t(i)];
    const double p = std::pow(10.0, S / 10);
    double& average = rowAverage[size_t(i)];
    // Follows the row's power with a time constant of 3 seconds. Zero means no history, and the
    // average then starts at the current power.
    average = average > 0 ? average + (p - average) * follow : p;
    if (std::fabs(p - average) <= 0.0023 * p) average = p;  // within a hundredth of a dB: it stops
    if (!(I > 0)) {
      // Marks the position as unknown, so a row returning from silence does not streak towards
      // where it was before.
      lastPosition[size_t(i)] = -1;
      continue;
    }
    // Share of the light sent to the hot layer, from how far the row exceeds its own average: none
    // up to 3 dB, half at 6 dB, all from 9 dB.
    const double h = std::clamp((S - 10.0 * std::log10(average + 1e-30) - 3.0) / 6.0, 0.0, 1.0);
    hotLit = hotLit || h > 0;
    const double K = ColumnOf(left[size_t(i)], right[size_t(i)]);
    const double L = lastPosition[size_t(i)] < 0 ? K : lastPosition[size_t(i)];
    lastPosition[size_t(i)] = float(K);
    const size_t rowStart = size_t(H - 1 - i) * size_t(W);
    // The random term rounds the count up or down by chance: intensity 1 gives 4 streaks, 0.5
    // gives 1 or 2, averaging 1.75.
    const int count = streaks ? int(Unit(Next()) + 3 * I * I) + 1 : 0;
    for (int n = 0; n < count; ++n) {
      // Separate declarators are evaluated left to right, so the order of the draws is fixed.
      const double u1 = Unit(Next()), u2 = Unit(Next()), u3 = Unit(Next()), u4 = Unit(Next()), u5 = Unit(Next());
      // U is the signed length: jitter of up to m either way plus the distance back to the
      // previous position, so a moving source leaves a trail. C scatters the start around K in a
      // bell shape, at most 2.4 m away.
      const double U = (u4 - 0.5) * 2 * m + (L - K);
      const double C = (u1 + u2 + u3 - 1.5) * 1.6 * m + K;
      const double X = (u5 * 0.55 + 0.45) * I;
      const int q = std::min(int(std::fabs(U)) + 1, W / 4);
      for (int k = 0; k <= q; ++k) {
        const int column = U >= 0 ? RoundHalfAway(C) + k : RoundHalfAway(C) - k;
        // Columns run in one direction, so the streak ends at the edge. One that starts outside
        // the image draws nothing.
        if (column < 0 || column >= W) break;
        const double share = double(k) / (q + 1);
        // A bright head, then a tail falling with the square of the remaining share: with q = 3,
        // the first tail cell gets 0.12 * 0.75 * 0.75 = 0.0675.
        const double z = k == 0 ? 0.32 : 0.12 * (1 - share) * (1 - share);
        float& e = energy[rowStart + size_t(column)];
        float& t = hot[rowStart + size_t(column)];
        const double toEnergy = (1 - h) * z * X, toHot = h * z * X;
        e = std::min(float(e + toEnergy), 1.5f);
        t = std::min(float(t + toHot), 1.5f);
        // Must accompany each write to the layers, or spans would miss newly lit cells.
        spans.Deposit(H - 1 - i, column, toEnergy, toHot);
      }
    }
  }
  if (glowStyle) PaintGlow(hotLit, false);
  else Repaint();
}

// Rebuilds the pixels from the stored layers without altering them, so it can follow a settings
// change with no new audio.
void StereoSpectrumImage::Repaint()
{
  if (glowStyle) {
    RepaintGlow();
    return;
  }
  const size_t cells = size_t(W) * size_t(H);
  const float* source = energy.data();
  const int b = std::clamp(blur, 0, 4);
  if (b >= 3) {
    const float gain = b == 3 ? 1.35f : 1.8f;
    scratchA.resize(cells);
    BoxBlur(energy.data(), scratchA.data(), W, H, b == 3 ? 1 : 2, b == 3 ? 1 : 2);
    // The maximum keeps the sharp core at full strength and lets the blurred copy show only where
    // it is brighter.
    for (size_t i = 0; i < cells; ++i) scratchA[i] = std::max(energy[i], gain * scratchA[i]);
    source = scratchA.data();
  }
  // Row colours apply only when they match the current height. After a resize, old ones are
  // ignored until Update replaces them.
  const bool rows = rowColours.size() == size_t(H);
  // This path writes every pixel itself, so the record of which ones the glow painter lit no
  // longer describes the image.
  glowRows.ForgetLit();
  for (size_t i = 0; i < cells; ++i) {
    uint8_t* px = &pixels[i * 4];
    if (rows) {
      const ByteRgb k = rowColours[i / size_t(W)];
      const double v = std::clamp(double(source[i]), 0.0, 1.0), f = std::pow(v, 0.8);
      // Above 0.8 the colour is also pulled towards white, by up to 40%: a channel of 200 reaches
      // 222 at full level.
      const double m = std::max(v - 0.8, 0.0) / 0.2 * 0.4;
      const double channel[3] = {double(k.r), double(k.g), double(k.b)};
      for (int j = 0; j < 3; ++j) px[j] = Truncate((channel[j] - kBase[j]) * f + kBase[j] + (255 - channel[j]) * m);
    } else {
      const ByteRgb k = palette[size_t(std::clamp(RoundHalfAway(255.0 * source[i]), 0, 255))];
      px[0] = k.r;
      px[1] = k.g;
      px[2] = k.b;
    }
    px[3] = 255;
  }
}

void StereoSpectrumImage::RepaintGlow()
{
  // Rescans the layers instead of relying on earlier spans, so it also works after they were
  // replaced or cleared.
  spans.Find(energy, hot, W, H);
  PaintGlow(spans.HotLit(), true);
}

void StereoSpectrumImage::PaintGlow(bool hotLit, bool full)
{
  const int b = std::clamp(blur, 0, 4);
  const float sb = kBlurScale[b], gb = kHaloGain[b];
  const bool blurred = sb > 0;
  // Halo radii in cells. With 400 columns and blur 2, the integer division gives 14, so rx = 14
  // and ry = 2. Blur 0 turns the halo off.
  const int rx = blurred ? std::max(RoundHalfAway(sb * std::max(W / 28, 2)), 1) : 0;
  const int ry = blurred ? std::max(RoundHalfAway(2 * sb), 1) : 0;
  glowRows.Start(energy.data(), hot.data(), spans, W, H, rx, ry, blurred ? 1.8f * gb : 0.0f,
                 blurred ? 2.2f * gb : 0.0f, hotLit, full);
  const bool rowsColoured = rowColours.size() == size_t(H);
  // Below this E + H every y stays under 1 / 241, too little to lift any channel off its base (255 - (255 - b) e^-y
  // stays under b + 1): the cell is the base colour.
  constexpr float kDark = 1.0f / 241 / 1.4f * 0.999f;
  const uint32_t dark = vector_float::PixelWord(uint32_t(kBase[0]), uint32_t(kBase[1]), uint32_t(kBase[2]), 255);
  const int columns = W;
  work.resize(size_t(columns) * 5);
  // Each row's own base colour in visible-light mode leaves every pixel to be worked out.
  const uint8_t baseBytes[3] = {base.r, base.g, base.b};
  if (!rowsColoured) table.Prepare(baseBytes, GlowBytesOf, false);
  for (int r = 0; r < H; ++r) {
    const ByteRgb baseColour = rowsColoured ? rowColours[size_t(r)] : base;
    const ByteRgb hotK = rowsColoured ? ByteRgb{255, 255, 255} : hotColour;
    const uint8_t baseC[3] = {baseColour.r, baseColour.g, baseColour.b}, hotC[3] = {hotK.r, hotK.g, hotK.b};
    CellSpan within;
    const GlowRow row = glowRows.Row(r, within);
    uint8_t* px = &pixels[size_t(r) * size_t(columns) * 4];
    const CellSpan lit = GlowRowPixels(row, columns, within, kDark, baseC, hotC, GlowBytesOf,
                                       rowsColoured ? nullptr : &table, work.data(), px);
    // Pixels no longer lit become the empty background.
    glowRows.Lit(r, lit, [&](int begin, int end) {
      for (int j = begin; j < end; ++j) std::memcpy(px + 4 * j, &dark, 4);
    });
  }
}

// Resize comes first because the row colours and the curves are both built for H rows. The dirty
// flag matters only when the curves are too short to accumulate; otherwise the accumulate call
// repaints anyway.
void StereoSpectrumImage::Update(const ViewState& s, SpectrumCurveState& curve, const spectrum::Snapshot& snap,
                                 double dt)
{
  const bool vintage = s.colours.EffectiveSkin(kStereoSpectrumKind) == 1;
  const bool glow = !vintage && std::clamp(s.ParamInt(39), 0, 1) == 1;
  const float t = StereoSpectrumThickness(s.ParamInt(52));
  const int blurItem = std::clamp(s.ParamInt(53), 0, 4);
  const ViewRect plot = BuildLayout(s).stereoSpectrumPlot;
  const StereoSpectrumSize size = StereoSpectrumSizeFor(plot.w, plot.h, glow, t);
  bool dirty = Resize(size.W, size.H);
  if (t != thickness || blurItem != blur) {
    thickness = t;
    blur = blurItem;
    dirty = true;
  }
  const ColourSet& set = s.colours.moduleColours[kStereoSpectrumKind];
  const Palette wanted = vintage ? StereoSpectrumVintagePalette() : BuildSpectrogramPalette(set, false);
  if (wanted != palette) {
    palette = wanted;
    dirty = true;
  }
  const ByteRgb wantedBase{set[0].r, set[0].g, set[0].b}, wantedHot{set[2].r, set[2].g, set[2].b};
  // The styles fill energy differently, spots up to 1 and streaks up to 1.5, so a switch starts
  // from empty layers. glowStyle and the colours are set before Clear because Clear repaints with
  // them.
  if (glow != glowStyle) {
    glowStyle = glow;
    base = wantedBase;
    hotColour = wantedHot;
    Clear();
    dirty = false;
  } else if (wantedBase != base || wantedHot != hotColour) {
    base = wantedBase;
    hotColour = wantedHot;
    dirty = true;
  }
  std::vector<ByteRgb> rows;
  if (!vintage && std::clamp(s.ParamInt(44), 0, 1) == 1) rows = VisibleLightRowColours(H, 10000, true);
  if (!SameColours(rows, rowColours)) {
    rowColours = std::move(rows);
    dirty = true;
  }

  // Reorders the setting: item 0 requests curve speed 3, items 1 to 3 request 0 to 2.
  static constexpr int kSpeed[4] = {3, 0, 1, 2};
  SpectrumCurveSettings request;
  request.channel = 4;
  request.tilt = s.Param(0);
  request.speed = kSpeed[std::clamp(s.ParamInt(54), 0, 3)];
  request.smoothing = 4;
  request.peakHold = false;
  request.holdSeconds = 2;
  request.averageSeconds = 6;
  request.lowFrequency = 20;
  request.highFrequency = 10000;
  request.innerFrequency1 = 100;
  request.innerPosition1 = 0.4;
  request.innerFrequency2 = 1000;
  request.innerPosition2 = 0.75;
  curve.Update(snap, request, H, dt);

  static constexpr double kAfterglow[3] = {0.25, 0.7, 2.0};
  const double range = std::clamp(s.Param(33), 36.0, 96.0);
  const double afterglow = kAfterglow[std::clamp(s.ParamInt(34), 0, 2)];
  // A negative or non-finite time step counts as zero, which leaves fades, reference and averages
  // where they are.
  const double step = std::isfinite(dt) ? std::max(dt, 0.0) : 0.0;
  // Runs in both styles, though only the glow style uses the result, to decide whether this update
  // adds streaks.
  const bool arriving = arrival.Update(snap.measuredSeconds, step);
  if (W >= 1 && curve.display[0].size() >= size_t(H) && curve.display[1].size() >= size_t(H)) {
    if (glowStyle) AccumulateGlow(curve.display[0], curve.display[1], range, step, afterglow, arriving);
    else Accumulate(curve.display[0], curve.display[1], range, step, afterglow);
  } else if (dirty) {
    Repaint();
  }
}

void DrawStereoSpectrumImage(NVGcontext* vg, const StereoSpectrumImage& im, const ViewRect& p)
{
  if (im.W <= 0 || im.H <= 0) return;
  if (!im.image || im.imageContext != vg || im.newImage) {
    // Image handles belong to the context that made them, so the old one is deleted only when it
    // came from this vg.
    if (im.image && im.imageContext == vg) nvgDeleteImage(vg, im.image);
    im.image = nvgCreateImageRGBA(vg, im.W, im.H, 0, im.pixels.data());
    im.imageContext = vg;
    im.newImage = false;
  } else {
    nvgUpdateImage(vg, im.image, im.pixels.data());
  }
  // Creation returns 0 on failure; nothing is drawn and the next call tries again.
  if (!im.image) return;
  nvgBeginPath(vg);
  nvgRect(vg, p.x, p.y, p.w, p.h);
  nvgFillPaint(vg, nvgImagePattern(vg, p.x, p.y, p.w, p.h, 0, im.image, 1));
  nvgFill(vg);
}

}  // namespace glimra_modules
