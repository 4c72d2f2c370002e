/*
 * Draws the VU meter module in its modern look and supplies the scale law, dial geometry and
 * classic scale that the vintage look also uses. A level in VU becomes a position linear in
 * amplitude, then a needle angle, and every mark, arc and needle goes through that same chain. The
 * module function may be asked for the still parts, the moving parts or both, and each piece is
 * drawn in just one of them, apart from the rim, which is split between the two. The classic face
 * has a still scale under a moving needle; the horizon face is a coloured ring that is redrawn
 * with the level.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ModuleDrawers.h"
#include "shared/ui/DrawingHelpers.h"
#include "ViewDrawing.h"
#include "VuMeter.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr float kPi = 3.14159265358979f;
// Colour indices given to PaletteColour, which the module function calls with the module number 2.
constexpr int kNeedle = 10, kVuScale = 11, kVuRed = 12, kVuFace = 13, kVuPeak = 14;

NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

// Draws from radius r0 to r1 along the needle angle phi, which is 0 straight up and grows
// clockwise.
void RadialLine(NVGcontext* vg, const VuDial& d, float phi, float r0, float r1, float width, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, d.cx + r0 * std::sin(phi), d.cy - r0 * std::cos(phi));
  nvgLineTo(vg, d.cx + r1 * std::sin(phi), d.cy - r1 * std::cos(phi));
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

void LabelAt(NVGcontext* vg, const VuDial& d, float phi, float r, const char* face, float size, NVGcolor colour,
             const char* text)
{
  Text(vg, d.cx + r * std::sin(phi), d.cy - r * std::cos(phi), face, size, 0, 1, colour, text);
}

void StrokeVuScaleArc(NVGcontext* vg, const VuDial& d, double from, double to, float radius, float width,
                      NVGcolor colour)
{
  nvgBeginPath(vg);
  // NanoVG measures angles from the positive x axis, while needle angles start from straight up,
  // so a quarter turn is subtracted.
  nvgArc(vg, d.cx, d.cy, radius, VuNeedleAngle(VuScalePosition(from)) - kPi / 2,
         VuNeedleAngle(VuScalePosition(to)) - kPi / 2, NVG_CW);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

// For example, 3 VU is position 1 and angle 0.84, and -20 VU is position 0.071 and angle -0.72.
float PhiOf(double vu) { return VuNeedleAngle(VuScalePosition(vu)); }

constexpr double kMajor[11] = {-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3};
// Must stay in the same order as kMajor. The labels carry no signs; the classic scale draws one
// minus and one plus at its ends instead.
constexpr const char* kMajorLabels[11] = {"20", "10", "7", "5", "3", "2", "1", "0", "1", "2", "3"};

// Fills a piece of ring between two scale positions, going clockwise along r2 and back along r1.
// Position a must not exceed b. The extra 0.003 radians at the end overlap the next piece, so no
// seam shows between neighbours.
void Sector(NVGcontext* vg, const VuDial& d, float r1, float r2, float a, float b, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgArc(vg, d.cx, d.cy, r2, VuNeedleAngle(a) - kPi / 2, VuNeedleAngle(b) - kPi / 2 + 0.003f, NVG_CW);
  nvgArc(vg, d.cx, d.cy, r1, VuNeedleAngle(b) - kPi / 2 + 0.003f, VuNeedleAngle(a) - kPi / 2, NVG_CCW);
  nvgClosePath(vg);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

// The inverse of VuScalePosition below its pin. The lower limit of 0.0001 keeps the logarithm
// finite, so position 0 gives -77.
double LevelOfPosition(float p) { return 20.0 * std::log10(std::max(double(p), 0.0001)) + 3.0; }

// NanoVG's handle length of a quarter circle: its circles and rounded corners are these curves.
constexpr float kKappa = 0.5522847493f;

// The needle's hub: a software renderer shades all of a path, clipped or not, and the face's clip ends the hub's
// circle above its centre. Its upper half, in the curves nvgCircle draws it with (so the same edge pixels), closed
// along the centre line where that lies 2 units or more past the clip (its edge and stroke stay outside).
void HubPath(NVGcontext* vg, float cx, float cy, float r, float faceBottom)
{
  // A dial from VuDialOf has its centre 0.05 s below the face's bottom edge, so the half shape is
  // used from s = 40 upwards and smaller dials get the full circle.
  if (cy - faceBottom < 2) {
    nvgCircle(vg, cx, cy, r);
    return;
  }
  nvgMoveTo(vg, cx + r, cy);
  nvgBezierTo(vg, cx + r, cy - r * kKappa, cx + r * kKappa, cy - r, cx, cy - r);
  nvgBezierTo(vg, cx - r * kKappa, cy - r, cx - r, cy - r * kKappa, cx - r, cy);
  nvgClosePath(vg);
}

// The face's rim lies over the needle's hub, which reaches only its lower edge. Drawn in two passes, that edge
// comes with what moves and the rest with the still parts, split at a whole device pixel so that each pixel is drawn
// once; what moves draws only the rim's lower corners and edge.
void DrawFaceRim(NVGcontext* vg, const ViewRect& R, bool still, bool moving)
{
  const NVGcolor colour = Rgb(6, 7, 9);
  constexpr float width = 1.5f, radius = 6;
  // With both passes in one drawing there is nothing to divide, and one stroke covers the whole
  // rim.
  if (still && moving) {
    glimra_draw::StrokeRoundRect(vg, R, radius, colour, width);
    return;
  }
  float xform[6];
  nvgCurrentTransform(vg, xform);
  // Entries 3 and 5 of the transform are the vertical scale and offset. A scale that is not
  // positive is replaced by 1, since it is a divisor below.
  const float scale = xform[3] > 0 ? xform[3] : 1;
  // Converts to device pixels, rounds down and converts back. With the lower edge at 200, scale
  // 1.5 and offset 0.25, 295.75 becomes 295, so the split is at 196.5. Both passes must compute
  // the same value, or the rim gets a gap or a double edge.
  const float split = (std::floor((R.y + R.h - 3) * scale + xform[5]) - xform[5]) / scale;
  nvgSave(vg);
  if (still) {
    // The margin of 3 around the face leaves room for the outer half of the stroke.
    nvgIntersectScissor(vg, R.x - 3, R.y - 3, R.w + 6, split - (R.y - 3));
    glimra_draw::StrokeRoundRect(vg, R, radius, colour, width);
  } else {
    // The rounded rectangle's own curves from a little above its lower corners, so the same edge pixels.
    const float x = R.x, y = R.y, w = R.w, h = R.h;
    // k is measured from the corner instead of from the arc's centre, hence 1 - kKappa.
    const float r = std::min({radius, w / 2, h / 2}), k = 1 - kKappa;
    nvgIntersectScissor(vg, x - 3, split, w + 6, y + h + 3 - split);
    nvgBeginPath(vg);
    // Starts 4 above the corner's curve, well above the split, so the clip hides the open ends of
    // the path.
    nvgMoveTo(vg, x, y + h - r - 4);
    nvgLineTo(vg, x, y + h - r);
    nvgBezierTo(vg, x, y + h - r * k, x + r * k, y + h, x + r, y + h);
    nvgLineTo(vg, x + w - r, y + h);
    nvgBezierTo(vg, x + w - r * k, y + h, x + w, y + h - r * k, x + w, y + h - r);
    nvgLineTo(vg, x + w, y + h - r - 4);
    nvgStrokeColor(vg, colour);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
  }
  nvgRestore(vg);
}

}  // namespace

float VuScalePosition(double x)
{
  // Checked before the clamp, so positive infinity also rests at 0 instead of at the pin.
  if (!std::isfinite(x)) return 0.0f;
  // The pin at 1.05 is reached at about 3.4 VU, so the needle can pass the +3 mark only slightly.
  return float(std::clamp(std::pow(10.0, (x - 3.0) / 20.0), 0.0, 1.05));
}

// Blends in three stretches that meet at the same colours: deep to light blue from -20 to -1, on
// to orange at 0.5, then to the hot colour at 2.2. The blend factor is clamped, so levels beyond
// either end keep the end colour. At -10.5 the factor is 9.5 / 19, halfway between the blues.
NVGcolor HorizonVuColour(double x, NVGcolor hot)
{
  const NVGcolor deep = Rgb(60, 110, 255), light = Rgb(110, 205, 255), orange = Rgb(255, 168, 60);
  auto lerp = [](NVGcolor a, NVGcolor b, double t) { return nvgLerpRGBA(a, b, float(std::clamp(t, 0.0, 1.0))); };
  if (!std::isfinite(x)) return deep;
  if (x < -1) return lerp(deep, light, (x + 20) / 19);
  if (x < 0.5) return lerp(light, orange, (x + 1) / 1.5);
  return lerp(orange, hot, (x - 0.5) / 1.7);
}

// The dial's size s is limited by width or height, whichever is tighter. A face 316 by 200 gives
// min(200, 184) = 184, an arc radius of 150.9 and a centre 9.2 below the face's lower edge.
// Callers clip to the face because of that.
VuDial VuDialOf(float x, float y, float w, float h)
{
  const float s = std::min(w / 1.58f, 0.92f * h);
  const float B = y + h - s;
  return {x + w / 2, B + 1.05f * s, 0.82f * s, s};
}

void DrawClassicVuScale(NVGcontext* vg, const VuDial& d, NVGcolor scale, NVGcolor hot, bool percent, const char* face)
{
  const float s = d.s, L = d.L;
  StrokeVuScaleArc(vg, d, -20, 3, L, std::max(0.008f * s, 1.0f), scale);
  // The stroke is centred half its width outside the arc, so the hot band fills the space from L
  // to L + 0.045 s.
  StrokeVuScaleArc(vg, d, 0, 3, L + 0.0225f * s, 0.045f * s, hot);
  static constexpr double kMinor[8] = {-15, -6, -4, -2.5, -1.5, -0.5, 0.5, 1.5};
  const float tick = std::max(0.012f * s, 1.0f);
  // Minor marks have no 0, whereas among the major marks below 0 keeps the plain scale colour and
  // only those above it are hot.
  for (double v : kMinor) RadialLine(vg, d, PhiOf(v), L, L + 0.045f * s, 0.8f * tick, v >= 0 ? hot : scale);
  const float F = std::clamp(0.105f * s, 9.0f, 26.0f);
  for (int i = 0; i < 11; ++i) {
    const NVGcolor c = kMajor[i] > 0 ? hot : scale;
    RadialLine(vg, d, PhiOf(kMajor[i]), L, L + 0.08f * s, tick, c);
    LabelAt(vg, d, PhiOf(kMajor[i]), L + 0.08f * s + 0.75f * F, face, F, c, kMajorLabels[i]);
  }
  LabelAt(vg, d, PhiOf(-20) - 0.05f, L - 0.9f * F, face, 1.25f * F, scale, "-");
  LabelAt(vg, d, PhiOf(3) + 0.03f, L - 0.9f * F, face, 1.15f * F, hot, "+");
  if (!percent) return;
  const float Wp = std::clamp(0.06f * s, 7.0f, 14.0f);
  for (int p = 0; p <= 100; p += 20) {
    // 100 percent is 0 VU, and 40 percent is -8 VU. Zero percent has no logarithm, so -100 stands
    // in for it and falls practically at position 0. That mark gets no label.
    const double A = p == 0 ? -100.0 : 20.0 * std::log10(p / 100.0);
    RadialLine(vg, d, PhiOf(A), L - 0.035f * s, L - 0.07f * s, 0.8f * tick, scale);
    if (p == 0) continue;
    char text[8];
    std::snprintf(text, sizeof text, "%d", p);
    LabelAt(vg, d, PhiOf(A), L - 0.07f * s - 1.1f * Wp, face, Wp, WithAlpha(scale, scale.a * 0.8f), text);
  }
}

// Takes the level u in VU but the needle n as a scale position, so u is converted before the two
// are compared. Layers go from back to front: dim ring, trail between needle and level, bright
// marker, then marks and labels.
void DrawHorizonVuFace(NVGcontext* vg, const VuDial& d, double u, float n, NVGcolor scale, NVGcolor hot)
{
  const float s = d.s, L = d.L;
  const float p0 = VuScalePosition(-20), p1 = VuScalePosition(3);
  for (int k = 0; k < 72; ++k) {
    const float a = p0 + float(k) * (p1 - p0) / 72, b = p0 + float(k + 1) * (p1 - p0) / 72;
    // Only 13 percent of the level colour is mixed into near black, so the ring shows the colours
    // without looking lit.
    Sector(vg, d, 0.87f * L, L, a, b, nvgLerpRGBA(Rgb(14, 15, 17), HorizonVuColour(LevelOfPosition(a), hot), 0.13f));
  }
  const float pu = VuScalePosition(u);
  // Without this limit a needle resting at the level would still be given forty slices of almost
  // no width.
  if (std::fabs(pu - n) > 0.002f) {
    const float dd = pu - n;
    for (int j = 0; j < 40; ++j) {
      float a = n + float(j) * dd / 40, b = n + float(j + 1) * dd / 40;
      // When the level is below the needle the slices run backwards, and Sector needs its smaller
      // position first.
      if (a > b) std::swap(a, b);
      const NVGcolor c = HorizonVuColour(LevelOfPosition((a + b) / 2), hot);
      // Opacity grows with the square of the distance from the needle, so the trail is strongest
      // at the level. Halfway along, q is 0.25 and the main ring gets alpha 0.15.
      const float q = std::pow(float(j + 1) / 40.0f, 2.0f);
      Sector(vg, d, 0.87f * L - 0.02f * s, L + 0.02f * s, a, b, WithAlpha(c, 0.15f * q));
      Sector(vg, d, 0.87f * L, L, a, b, WithAlpha(c, 0.6f * q));
    }
  }
  // A level that is not finite has position 0 and gets no marker.
  if (std::isfinite(u) && pu > 0) {
    const NVGcolor c = HorizonVuColour(u, hot);
    const float M = std::max(0.011f * s, 2.0f), phi = VuNeedleAngle(pu);
    nvgLineCap(vg, NVG_ROUND);
    // Counts down so that the widest and faintest line goes first and the near-white core, k = 0,
    // ends on top. The test on k also keeps 0 out of the division.
    for (int k = 3; k >= 0; --k) {
      const float fk = float(k);
      RadialLine(vg, d, phi, 0.87f * L - 0.02f * s - 0.012f * s * fk, L + 0.02f * s + 0.012f * s * fk,
                 (1 + 1.7f * fk) * M, k > 0 ? WithAlpha(c, 0.28f / fk) : Rgb(245, 252, 255));
    }
    // Puts the line cap back, as the marks below are meant to have square ends.
    nvgLineCap(vg, NVG_BUTT);
  }
  static constexpr double kMinor[12] = {-17.5, -15, -12.5, -8.5, -6, -4, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5};
  const float tick = std::max(0.011f * s, 1.0f);
  for (double v : kMinor)
    RadialLine(vg, d, PhiOf(v), L + 0.012f * s, L + 0.035f * s, 0.8f * tick,
               WithAlpha(nvgLerpRGBA(scale, HorizonVuColour(v, hot), 0.5f), 0.6f));
  const float F = std::clamp(0.095f * s, 9.0f, 24.0f);
  for (int i = 0; i < 11; ++i) {
    const NVGcolor h = HorizonVuColour(kMajor[i], hot);
    RadialLine(vg, d, PhiOf(kMajor[i]), L + 0.012f * s, L + 0.05f * s, tick,
               WithAlpha(nvgLerpRGBA(scale, h, 0.6f), 0.85f));
    LabelAt(vg, d, PhiOf(kMajor[i]), L + 0.05f * s + 0.7f * F, "Rajdhani", 0.9f * F, nvgLerpRGBA(scale, h, 0.55f),
            kMajorLabels[i]);
  }
}

void DrawVuMeterModule(NVGcontext* vg, const ViewState& st, const ViewLayout& l)
{
  const ViewRect& F = l.moduleFrame[2];
  const bool still = DrawsStill(), moving = DrawsMoving();
  if (still) {
    glimra_draw::DrawModulePanel(vg, F);
    Text(vg, F.x + 27, F.y + 23, "Saira", 13, 2.4f, 0, Rgb(140, 143, 149), "VU");
    char ref[32];
    std::snprintf(ref, sizeof ref, "%.1f dBFS", st.Param(1));
    const float x0 = F.x + 74;
    const float wh = glimra_draw::TextWidth(vg, "Saira", 13, 1.6f, "0 VU =");
    const float wv = glimra_draw::TextWidth(vg, "Rajdhani", 17, 0.5f, ref);
    const float xv = x0 + wh + 8;
    // The reference text is left out as a whole when it would come within 12 of the first header
    // button.
    if (xv + wv < FirstHeaderButtonX(l, 2) - 12) {
      Text(vg, x0, F.y + 23, "Saira", 13, 1.6f, 0, Rgb(140, 143, 149), "0 VU =");
      Text(vg, xv, F.y + 23.5f, "Rajdhani", 17, 0.5f, 0, Rgb(214, 216, 220), ref);
    }
  }
  const int channels = std::clamp(st.ParamInt(19), 0, 2);
  const int meters = channels == 1 ? 1 : 2;
  const bool horizon = st.ParamInt(38) == 1;
  const NVGcolor scale = PaletteColour(st, 2, kVuScale, 0.9f), hot = PaletteColour(st, 2, kVuRed);
  const NVGcolor face = PaletteColour(st, 2, kVuFace), peak = PaletteColour(st, 2, kVuPeak);
  const NVGcolor needle = PaletteColour(st, 2, kNeedle);
  static constexpr const char* kLetters[3][2] = {{"L", "R"}, {nullptr, nullptr}, {"M", "S"}};
  static constexpr const char* kCaptions[3][2] = {{"LEFT", "RIGHT"}, {"MONO", "MONO"}, {"MID", "SIDE"}};
  // The face's scale and lettering stay still under the needle; the horizon face moves with the level, and what
  // lies on it with it. The peak lamp's halo reaches its caption: both move.
  const bool onFace = horizon ? moving : still;
  for (int m = 0; m < meters; ++m) {
    const ViewRect& R = l.vuFaces[m];
    const float x = R.x, y = R.y, w = R.w, h = R.h;
    const VuDial d = VuDialOf(x, y, w, h);
    const float s = d.s, B = y + h - s;
    const double u = st.vuLevel[m] - st.Param(1);
    if (still) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, x, y, w, h, 6);
      // The top of the face is about 10 steps of 255 lighter than the chosen colour, limited to 1
      // for bright faces.
      const NVGcolor top = nvgRGBAf(std::min(face.r + 10 / 255.0f, 1.0f), std::min(face.g + 10 / 255.0f, 1.0f),
                                    std::min(face.b + 11 / 255.0f, 1.0f), 1.0f);
      nvgFillPaint(vg, nvgLinearGradient(vg, x, y, x, y + h, top, face));
      nvgFill(vg);
    }
    nvgSave(vg);
    nvgIntersectScissor(vg, x, y, w, h);
    // The horizon face depends on level and needle, so it belongs to the moving pass. The classic
    // scale is needed only when the still parts are drawn.
    if (horizon && moving) DrawHorizonVuFace(vg, d, u, st.vuNeedle[m], scale, hot);
    else if (!horizon && still) DrawClassicVuScale(vg, d, scale, hot, false, "Rajdhani");
    NVGcolor faint = scale;
    faint.a = 0.55f;
    const float K = std::clamp(0.07f * s, 9.0f, 14.0f);
    if (onFace) {
      Text(vg, d.cx, B + 0.6f * s, "Michroma", std::clamp(0.13f * s, 11.0f, 30.0f), 2, 1, faint, "VU");
      if (const char* letter = kLetters[channels][m]) {
        NVGcolor c = scale;
        c.a = 0.7f;
        Text(vg, x + 0.05f * w, y + 0.13f * s, "Saira", K, 2, 0, c, letter);
      }
    }
    const float lx = x + 0.86f * w, ly = B + 0.74f * s, b = std::clamp(0.028f * s, 2.5f, 5.0f);
    const float V = std::clamp(0.1f * s, 12.0f, 26.0f);
    // The captions sit below the taller of lamp and readout, so PEAK and VU share one line.
    const float yl = ly + std::max(0.5f * V + 0.55f * K, 1.3f * K);
    if (moving) {
      const bool lit = std::isfinite(st.vuPeak[m]) && st.vuPeak[m] >= st.Param(20);
      kelvara::ui::DrawGlowDot(vg, lx, ly, b, lit ? peak : WithAlpha(peak, 0.18f), lit);
      Text(vg, lx, yl, "Saira", 0.8f * K, 1.5f, 1, faint, "PEAK");
      // A level that is not finite reads -20.0. The colour below uses the unclamped u.
      const double v = std::isfinite(u) ? std::clamp(u, -20.0, 20.0) : -20.0;
      char readout[16];
      std::snprintf(readout, sizeof readout, "%+.1f", v);
      const NVGcolor ink = horizon ? HorizonVuColour(u, hot) : (u > 0 ? hot : Rgb(214, 216, 220));
      Text(vg, x + 0.2f * w, ly + 0.06f * V, "Rajdhani", V, 0.3f, 1, ink, readout);
    }
    if (onFace) Text(vg, x + 0.2f * w, yl, "Saira", 0.8f * K, 1.5f, 1, faint, "VU");
    if (!horizon && moving) {
      const float phi = VuNeedleAngle(VuScalePosition(u)), r = 0.88f * s;
      const float tx = d.cx + r * std::sin(phi), ty = d.cy - r * std::cos(phi);
      // A wide translucent line first, then the narrow needle over it, which gives a soft glow.
      for (int pass = 0; pass < 2; ++pass) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, d.cx, d.cy);
        nvgLineTo(vg, tx, ty);
        nvgStrokeColor(vg, pass == 0 ? WithAlpha(needle, 0.18f) : needle);
        nvgStrokeWidth(vg, pass == 0 ? std::max(0.03f * s, 4.0f) : std::max(0.009f * s, 1.4f));
        nvgStroke(vg);
      }
      nvgBeginPath(vg);
      // The bottom of the face is passed as the clip's edge, which lets HubPath leave out the
      // hidden half. The hub follows the needle to cover its pivot.
      HubPath(vg, d.cx, d.cy, 0.34f * s, y + h);
      nvgFillPaint(vg, nvgLinearGradient(vg, d.cx, d.cy - 0.34f * s, d.cx, y + h, Rgb(30, 32, 36), Rgb(14, 15, 18)));
      nvgFill(vg);
      nvgStrokeColor(vg, Rgb(62, 65, 70));
      nvgStrokeWidth(vg, 1);
      nvgStroke(vg);
    }
    nvgRestore(vg);
    // The rim's stroke straddles the edge of the face, so it is drawn after the clip has been
    // removed.
    DrawFaceRim(vg, R, still, moving);
    if (still) Text(vg, x + w / 2, y + h + 16, "Saira", 16, 2.8f, 1, Rgb(140, 143, 149), kCaptions[channels][m]);
  }
}

}  // namespace glimra_modules
