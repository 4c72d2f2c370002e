/*
 * Draws the VU meter module in its vintage look: one or two lamp-lit paper dials with needle, peak
 * lamp and seven-segment readout. The module function takes levels and parameters from the view
 * state, computes one lamp flicker for the whole frame, then paints each meter from the back to
 * the front: paper, scale, readout, needle, lamp, glass. Stains, specks and cracks come from
 * hashing fixed seeds with WearUnit, so nothing about them is stored between frames. The dial
 * geometry and scale law come from VuMeter.h, so the needle and the printed scale agree. Each
 * clipped section is enclosed in its own nvgSave and nvgRestore.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ModuleDrawers.h"
#include "ViewDrawing.h"
#include "VintageKit.h"
#include "VintageVuParts.h"
#include "VuMeter.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

struct CrackPoint {
  float x, y;
};

constexpr float kPi = 3.14159265358979f;

NVGcolor Led(int index, int alpha = 255)
{
  const LedRgb c = LedColour(index);
  return Rgb(c.r, c.g, c.b, alpha);
}

int Alpha(float a) { return std::min(int(a), 255); }

// Walks n segments from the start point, turning the heading A by up to about 0.35 radians before
// each and varying its length between 0.6 and 1.4 of len / n. Returns all n + 1 points so that
// branches can start from them. Lines that share a seed need different e values, or they draw the
// same random numbers.
std::vector<CrackPoint> StrokeCrackLine(NVGcontext* vg, uint32_t seed, float x0, float y0, float A, float len, int n,
                                      int e, float k)
{
  const uint32_t T = seed * 0x9E3779B1u, H = 0xC1CF3FC3u + uint32_t(e) * 0x85EBCA77u;
  std::vector<CrackPoint> points{{x0, y0}};
  const float step = len / float(n);
  uint32_t l = 0x4F090B17u;
  for (int i = 0; i < n; ++i) {
    A += float((WearUnit(((l - 0x06E607EAu) ^ H) ^ T) - 0.5) * 0.7);
    const float d = float(0.6 + 0.8 * WearUnit(H ^ T ^ l)) * step;
    points.push_back({points.back().x + std::cos(A) * d, points.back().y + std::sin(A) * d});
    l -= 0x3D4D51C3u;
  }
  // The dark line goes first, shifted by 0.9, and the bright line covers it, which leaves a thin
  // shadow beside the crack.
  for (int pass = 0; pass < 2; ++pass) {
    const float o = pass == 0 ? 0.9f : 0.0f;
    nvgBeginPath(vg);
    nvgMoveTo(vg, points[0].x + o, points[0].y + o);
    for (size_t i = 1; i < points.size(); ++i) nvgLineTo(vg, points[i].x + o, points[i].y + o);
    nvgStrokeColor(vg, pass == 0 ? Rgb(40, 30, 15, 45) : Rgb(255, 255, 250, 85));
    nvgStrokeWidth(vg, (pass == 0 ? 1.2f : 0.8f) * k);
    nvgStroke(vg);
  }
  return points;
}

}  // namespace

// Works from the time alone, without stored state. Time is cut into slots of 9 s for flicker 1 or
// 3.5 s for higher values, and hashing the slot number decides whether, when and how the lamp
// pulses. The result is 1 or slightly more, never a dimming.
float VintageLampFlicker(double time, int flicker)
{
  if (flicker <= 0) return 1.0f;
  const double c = flicker == 1 ? 9.0 : 3.5;
  // Wrapping at an hour keeps the slot number small, and the pattern repeats after that. At 3610 s
  // with flicker 1, t is 10 and the slot is 1, from 9 to 18 s.
  const double t = std::fmod(time, 3600.0);
  const uint32_t k = uint32_t(std::trunc(t / c));
  const uint32_t K = 0xC1CF3FC3u + k * 0x85EBCA77u;
  if (WearUnit(K ^ 0xCD2E3D6Eu) > 0.65) return 1.0f;
  // The start leaves the last 0.6 s of the slot free, so the 0.5 s window fits before the next
  // slot brings new random values.
  const double t0 = double(k) * c + WearUnit(K ^ 0x6B67B4D9u) * (c - 0.6);
  const double h = t - t0;
  if (h < 0 || h > 0.5) return 1.0f;
  const int N = 2 + int(std::floor(3 * WearUnit(K ^ 0x895F3288u)));
  for (int j = 0; j < N; ++j) {
    const uint32_t Kj = (0x4823032Du - uint32_t(j) * 0x3D4D51C3u) ^ K;
    const double rj = (0.07 + 0.05 * WearUnit(Kj ^ 0x5FB3AB56u)) * j;
    // A pulse is half a sine wave lasting 0.045 s that adds 7 to 16 percent at its peak. If two
    // pulses overlap, the earlier index wins because the loop returns at once.
    if (rj <= h && h < rj + 0.045)
      return float(1.0 + std::sin(kPi * (h - rj) / 0.045) * (0.07 + 0.09 * WearUnit(Kj ^ 0xFDEB2507u)));
  }
  return 1.0f;
}

// Paints from the outside in: metal frame, dark gap, then paper that is brightest at the top
// centre, under the lamp. The brightness a scales only the paper; the key selects the stains and
// specks, so meters need different keys to look different.
void DrawVintageVuFace(NVGcontext* vg, const ViewRect& r, float a, uint32_t key)
{
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  const uint32_t S = key * 0x9E3779B1u;
  auto U = [](uint32_t v) { return float(WearUnit(v)); };
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x - 5, y - 5, w + 10, h + 10, 6);
  nvgFillPaint(vg, nvgLinearGradient(vg, x, y - 5, x, y + h + 5, Rgb(70, 66, 60), Rgb(18, 17, 16)));
  nvgFill(vg);
  glimra_draw::FillRoundRect(vg, {x - 1, y - 1, w + 2, h + 2}, 3, Rgb(10, 9, 8));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 2.5f);
  nvgFillPaint(vg, nvgRadialGradient(vg, x + w / 2, y, 0.1f * h, 0.72f * w,
                                     Rgb(Alpha(255 * a), Alpha(236 * a), Alpha(178 * a)),
                                     Rgb(Alpha(150 * a), Alpha(124 * a), Alpha(74 * a))));
  nvgFill(vg);
  nvgSave(vg);
  nvgIntersectScissor(vg, x, y, w, h);
  // Ki steps by a fixed amount per item, and the constants XORed in below give each property of a
  // stain its own random number.
  uint32_t Ki = 0xC1CF3FC3u;
  for (int i = 0; i < 5; ++i, Ki += 0x85EBCA77u) {
    const uint32_t Wi = S ^ Ki;
    const float cx = x + U(Wi ^ 0x0AD5B16Au) * w, cy = y + U(Wi ^ 0xCD885FA7u) * h;
    const float rad = (0.12f + 0.3f * U(Wi ^ 0x903B0DE4u)) * h;
    nvgBeginPath(vg);
    nvgCircle(vg, cx, cy, rad);
    nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, 0.3f * rad, rad,
                                       Rgb(120, 82, 30, 26 + int(20 * U(Wi ^ 0x52EDBC21u))), Rgb(120, 82, 30, 0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  // Back to the first key, since the stain loop has moved it on.
  Ki = 0xC1CF3FC3u;
  for (int i = 0; i < 26; ++i, Ki += 0x85EBCA77u) {
    const uint32_t Wi = S ^ Ki;
    nvgCircle(vg, x + U(Wi ^ 0x15A06A5Eu) * w, y + U(Wi ^ 0xD853189Bu) * h, 0.4f + 1.1f * U(Wi ^ 0x9B05C6D8u));
  }
  nvgFillColor(vg, Rgb(110, 76, 34, 70));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y, w, h, 4, 0.25f * h, Rgb(90, 60, 20, 0), Rgb(90, 60, 20, 70)));
  nvgFill(vg);
  nvgRestore(vg);
}

// Adds three layers of light from wide to narrow, then the metal housing. All sizes derive from
// the face: one 300 wide and 200 high gives a housing 36 wide reaching 4.4 into the face.
void DrawVintageVuLamp(NVGcontext* vg, const ViewRect& r, float a)
{
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  const float f = std::clamp(0.12f * w, 14.0f, 40.0f), g = std::clamp(0.022f * h, 2.5f, 6.0f), e = x + w / 2;
  nvgSave(vg);
  nvgIntersectScissor(vg, x, y, w, h);
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillPaint(vg, nvgRadialGradient(vg, e, y, g, 0.8f * h, Rgb(255, 214, 130, Alpha(64 * a)), Rgb(255, 214, 130, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgEllipse(vg, e, y + g, 0.9f * f, 4 * g);
  nvgFillPaint(vg, nvgRadialGradient(vg, e, y + g, 1, 0.9f * f, Rgb(255, 236, 180, Alpha(170 * a)),
                                     Rgb(255, 220, 150, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgEllipse(vg, e, y + g, 0.3f * f, 0.8f * g);
  nvgFillColor(vg, Rgb(255, 250, 230, Alpha(235 * a)));
  nvgFill(vg);
  // The housing starts 5 above the face, so the clip has to end before it is drawn.
  nvgRestore(vg);
  nvgBeginPath(vg);
  nvgRoundedRectVarying(vg, e - 0.5f * f, y - 5, f, g + 5, 1, 1, g, g);
  nvgFillPaint(vg, nvgLinearGradient(vg, e, y - 5, e, y + g, Rgb(58, 54, 48), Rgb(20, 18, 16)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgMoveTo(vg, e - 0.4f * f, y - 4);
  nvgLineTo(vg, e + 0.4f * f, y - 4);
  nvgStrokeColor(vg, Rgb(255, 240, 210, 50));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
}

// Places the point of impact near the top right corner, then draws a star of short rays, one long
// crack and two branches. The ids 7, 100 + i and 200 + j keep their random shapes apart.
void DrawGlassCrack(NVGcontext* vg, const ViewRect& r, uint32_t seed)
{
  const uint32_t S = seed * 0x9E3779B1u;
  auto U = [](uint32_t v) { return float(WearUnit(v)); };
  const float px = r.x + (0.95f + 0.03f * U(S ^ 0x0F980917u)) * r.w;
  const float py = r.y + (0.05f + 0.04f * U(S ^ 0x8585D79Cu)) * r.h;
  nvgSave(vg);
  nvgIntersectScissor(vg, r.x, r.y, r.w, r.h);
  nvgLineJoin(vg, NVG_MITER);
  for (int i = 0; i < 7; ++i) {
    const uint32_t Ki = S ^ (0x4823032Du - uint32_t(i) * 0x3D4D51C3u);
    // Seven rays 0.9 radians apart come to about one full turn.
    StrokeCrackLine(vg, seed, px, py, 0.5f * U(Ki ^ 0x53929F28u) + 0.9f * float(i),
                    (0.02f + 0.035f * U(Ki ^ 0xD97E699Fu)) * r.h, 2, 100 + i, 0.7f);
  }
  // With y growing downwards, heading 2.6 runs to the left and down, into the face.
  const std::vector<CrackPoint> crack = StrokeCrackLine(vg, seed, px, py, 2.6f, 0.13f * r.w, 6, 7, 0.8f);
  for (int j = 0; j < 2; ++j) {
    const uint32_t Kj = S ^ (0x4823032Du - uint32_t(j) * 0x3D4D51C3u);
    // Branches leave from points 2 and 5 of the main crack. Its 6 segments give 7 points; with
    // fewer than 5 segments the second index would be out of range.
    const CrackPoint& from = crack[size_t(2 + 3 * j)];
    StrokeCrackLine(vg, seed, from.x, from.y, 2.45f + (j == 0 ? -0.8f : 0.9f) + 0.4f * (U(Kj ^ 0xF12D937Bu) - 0.5f),
                    (0.04f + 0.05f * U(Kj ^ 0x77195DF2u)) * r.w, 3, 200 + j, 0.7f);
  }
  nvgRestore(vg);
}

void DrawVintageVuMeterModule(NVGcontext* vg, const ViewState& st, const ViewLayout& l)
{
  const VintageDetails& details = CurrentVintageDetails();
  const ViewRect P = DrawVintagePanel(vg, l.moduleFrame[2]);
  char header[48];
  std::snprintf(header, sizeof header, "0 VU = %.1f dBFS", st.Param(1));
  Text(vg, P.x + 14, P.y + 20, "Saira", 13, 1.6f, 0, Rgb(150, 144, 128, 230), header);
  // Selects the row of letters and captions: 0 left and right, 1 mono, 2 mid and side. The clamp
  // keeps the table index valid.
  const int channels = std::clamp(st.ParamInt(19), 0, 2);
  const int meters = channels == 1 ? 1 : 2;
  const NVGcolor ink = Rgb(34, 28, 20), redInk = Rgb(188, 36, 26);
  NVGcolor inkSoft = ink;
  inkSoft.a = 0.8f;
  static constexpr const char* kLetters[3][2] = {{"L", "R"}, {nullptr, nullptr}, {"M", "S"}};
  static constexpr const char* kCaptions[3][2] = {{"LEFT", "RIGHT"}, {"MONO", "MONO"}, {"MID", "SIDE"}};
  // Computed once per frame, so both lamps pulse together.
  const float flicker = VintageLampFlicker(st.nowSeconds, details.flicker);
  NoteLampShown(details.flicker, flicker);
  for (int m = 0; m < meters; ++m) {
    const ViewRect& R = l.vuFaces[m];
    const float x = R.x, y = R.y, w = R.w, h = R.h;
    const VuDial d = VuDialOf(x, y, w, h);
    const float s = d.s, B = y + h - s;
    // Level relative to the reference shown in the header: -15 with a reference of -18 reads +3
    // VU.
    const double u = st.vuLevel[m] - st.Param(1);
    // The second meter's lamp is 3 percent dimmer.
    const float q = m == 1 ? 0.97f : 1.0f;
    DrawVintageVuFace(vg, R, q * details.lamp * flicker, uint32_t(m + 60));
    nvgSave(vg);
    nvgIntersectScissor(vg, x, y, w, h);
    DrawClassicVuScale(vg, d, ink, redInk, s >= 150, "Rajdhani");
    Text(vg, d.cx, B + 0.62f * s, "Michroma", std::clamp(0.16f * s, 12.0f, 40.0f), 1, 1, ink, "VU");
    const float K = std::clamp(0.07f * s, 8.0f, 14.0f);
    // The mono row holds null pointers, so a single meter gets no letter.
    if (const char* letter = kLetters[channels][m]) Text(vg, x + 0.05f * w, y + 0.13f * s, "Michroma", K, 1.5f, 0, inkSoft, letter);
    const float lx = x + 0.87f * w, ly = B + 0.74f * s, b = std::clamp(0.032f * s, 2.5f, 6.0f);
    const bool lit = std::isfinite(st.vuPeak[m]) && st.vuPeak[m] >= st.Param(20);
    if (lit) {
      nvgBeginPath(vg);
      nvgCircle(vg, lx, ly, 4 * b);
      nvgFillPaint(vg, nvgRadialGradient(vg, lx, ly, 0.5f * b, 4 * b, Led(kLedRed, 120), Led(kLedRed, 0)));
      nvgFill(vg);
    }
    nvgBeginPath(vg);
    nvgCircle(vg, lx, ly, b + 1.2f);
    nvgFillColor(vg, Rgb(60, 50, 40));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgCircle(vg, lx, ly, b);
    nvgFillPaint(vg, nvgRadialGradient(vg, lx - 0.3f * b, ly - 0.3f * b, 0.3f, b,
                                       lit ? Rgb(255, 230, 210) : Rgb(150, 60, 50), lit ? Led(kLedRed) : Rgb(80, 26, 22)));
    nvgFill(vg);
    const float D = std::clamp(0.075f * s, 8.0f, 20.0f), g = std::max(0.3f * D, 2.5f);
    const float yl = ly + std::max(0.5f * D + g + 0.7f * K, 1.4f * K);
    Text(vg, lx, yl, "Saira", 0.75f * K, 1.2f, 1, inkSoft, "PEAK");
    // Room for three digits, a narrower space for the minus sign and a margin on both sides.
    const float c = 0.84f * D, W = 3 * c + 0.55f * c + 2 * g, xc = x + 0.21f * w;
    const ViewRect box{xc - W / 2, ly - 0.5f * D - g, W, D + 2 * g};
    DrawVintageScreen(vg, box);
    // The readout stops at 20 either way, and a level that is not finite, such as that of silence,
    // shows as -20.
    const double v = std::isfinite(u) ? std::clamp(u, -20.0, 20.0) : -20.0;
    char text[16];
    // Printed without a sign, because the minus is drawn separately as a bar.
    std::snprintf(text, sizeof text, "%.1f", std::fabs(v));
    const int colour = u > 0 ? kLedRed : kLedAmber;
    const float t = std::max(0.12f * D, 1.5f);
    glimra_draw::FillRoundRect(vg, {box.x + g + 0.066f * c, ly - t / 2, 0.341f * c, t}, t / 2,
                               Led(colour, v < -0.05 ? 255 : 22));
    DrawSevenSegmentText(vg, box.x + W - g, box.y + g, D, text, 3, colour, uint32_t(m + 90), st.nowSeconds);
    Text(vg, xc, yl, "Saira", 0.75f * K, 1.2f, 1, inkSoft, "VU");
    const float phi = VuNeedleAngle(VuScalePosition(u)), rr = 0.88f * s;
    // The angle is measured from straight up and y grows downwards, hence sine for x and minus
    // cosine for y.
    const float tx = d.cx + rr * std::sin(phi), ty = d.cy - rr * std::cos(phi);
    // The needle's shadow is the same line moved down and to the right, drawn first so that the
    // needle lies over it.
    nvgSave(vg);
    nvgTranslate(vg, 2, 2.5f);
    nvgBeginPath(vg);
    nvgMoveTo(vg, d.cx, d.cy);
    nvgLineTo(vg, tx, ty);
    nvgStrokeColor(vg, Rgb(60, 40, 10, 60));
    nvgStrokeWidth(vg, std::max(0.012f * s, 1.6f));
    nvgStroke(vg);
    nvgRestore(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, d.cx, d.cy);
    nvgLineTo(vg, tx, ty);
    nvgStrokeColor(vg, Rgb(16, 14, 12));
    nvgStrokeWidth(vg, std::max(0.009f * s, 1.3f));
    nvgStroke(vg);
    // The hub comes after the needle to cover its lower end.
    nvgBeginPath(vg);
    nvgCircle(vg, d.cx, d.cy, 0.3f * s);
    nvgFillPaint(vg, nvgLinearGradient(vg, d.cx, d.cy - 0.3f * s, d.cx, y + h, Rgb(52, 46, 40), Rgb(14, 12, 10)));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, d.cx - 0.12f * s, d.cy - 0.3f * s + 1.5f);
    nvgLineTo(vg, d.cx + 0.12f * s, d.cy - 0.3f * s + 1.5f);
    nvgStrokeColor(vg, Rgb(255, 240, 210, 40));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    nvgRestore(vg);
    // The steady brightness is capped at 1 before the flicker multiplies it, so pulses still show
    // on a lamp set to full.
    DrawVintageVuLamp(vg, R, std::min(q * details.lamp, 1.0f) * flicker);
    // The inner shadow and the slanting reflection go over needle and lamp, as they belong to the
    // glass in front.
    nvgBeginPath(vg);
    nvgRect(vg, x, y, w, h);
    nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 2, w, h, 3, 8, Rgb(0, 0, 0, 0), Rgb(0, 0, 0, 110)));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, x, y, w, h);
    nvgFillPaint(vg, nvgLinearGradient(vg, x, y, x + 0.45f * w, y + 0.7f * h, Rgb(255, 255, 255, 34),
                                       Rgb(255, 255, 255, 0)));
    nvgFill(vg);
    DrawVintageWear(vg, R, uint32_t(m + 80));
    if (m == 0) DrawGlassCrack(vg, R, 5);
    Text(vg, x + w / 2, y + h + 16, "Saira", 14, 3.2f, 1, Rgb(214, 205, 182, 215), kCaptions[channels][m]);
  }
  DrawVintageWear(vg, P, 11);
}

}  // namespace glimra_modules
