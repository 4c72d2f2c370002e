// The editor's text helpers: three faces with their size factors, letter spacing, fitting and wrapping.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Draw.h"
#include "ValueText.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora::ui {

namespace {
// Measures, fits, wraps and draws the editor's text through NanoVG. Callers give nominal sizes,
// which SetFont multiplies by a factor per face, so measuring and drawing must both go through it
// to agree. DrawFittedText shrinks and then cuts one line, and DrawWrappedText does the same for
// several lines. The shared gTextProbe, when set, receives each string with its position just
// before DrawSpacedText or DrawWrappedText draws it.
TextProbe gTextProbe;

// Scales both size and letter spacing, so 10 in Michroma becomes 14.22. A name that is not listed
// gets the last factor, which is the one Saira uses.
float Factor(const char* font)
{
  if (std::strcmp(font, "Michroma") == 0) return 1.422f;
  if (std::strcmp(font, "Rajdhani") == 0) return 1.276f;
  return 1.59f;
}
}  // namespace

// Replaces the probe for the whole editor; an empty one switches the reporting off.
void SetTextProbe(TextProbe probe) { gTextProbe = std::move(probe); }

NVGcolor Rgb(int r, int g, int b, int a) { return kelvara::ui::NvgRgba(r, g, b, a); }

// NanoVG remembers letter spacing between calls. It is reset here because the helpers pass their
// spacing explicitly, and a leftover value would be added to it.
void SetFont(NVGcontext* vg, const char* font, float size)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, size * Factor(font));
  nvgTextLetterSpacing(vg, 0.0f);
}

float TextWidth(NVGcontext* vg, const std::string& text, float size, float spacing, const char* font)
{
  SetFont(vg, font, size);
  return kelvara::ui::LetterSpacedTextWidth(vg, text.c_str(), spacing * Factor(font));
}

// Align 0, 1 and 2 put the left edge, the centre or the right edge at x. The returned width lets
// callers chain pieces, and the probe gets this anchor, not the left edge.
float DrawSpacedText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour,
                     float spacing, int align, const char* font)
{
  if (gTextProbe) gTextProbe(text, x, y);
  SetFont(vg, font, size);
  nvgFillColor(vg, colour);
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text.c_str(), spacing * Factor(font), align);
}

std::string FitText(NVGcontext* vg, const std::string& text, float& size, float maxWidth, float spacing, const char* font)
{
  const float start = size;
  while (size > 0.8f * start && TextWidth(vg, text, size, spacing, font) > maxWidth) size -= 0.5f;
  if (TextWidth(vg, text, size, spacing, font) <= maxWidth) return text;
  std::string cut = text;
  // Removes whole UTF-8 characters, since half of a two-byte letter such as "ü" would be invalid
  // text.
  while (cut.size() >= 2 && TextWidth(vg, cut + "..", size, spacing, font) > maxWidth)
    cut.resize(DropLastUtf8Char(cut));
  return cut + "..";
}

void DrawFittedText(NVGcontext* vg, float x, float y, const std::string& text, float size, float maxWidth,
                    NVGcolor colour, float spacing, int align, const char* font)
{
  float s = size;
  const std::string shown = FitText(vg, text, s, maxWidth, spacing, font);
  DrawSpacedText(vg, x, y, shown, s, colour, spacing, align, font);
}

namespace {
// Breaks with whatever font is current, so SetFont must come first.
std::vector<std::string> BreakLines(NVGcontext* vg, const std::string& text, float width)
{
  std::vector<std::string> lines;
  NVGtextRow rows[16];
  const char* start = text.c_str();
  const char* end = start + text.size();
  while (start < end) {
    const int n = nvgTextBreakLines(vg, start, end, width, rows, 16);
    // No rows means no progress; stopping here prevents an endless loop and a read before the
    // start of rows.
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) lines.emplace_back(rows[i].start, rows[i].end);
    // Rows arrive in batches of up to 16, and the next batch starts where the last row ended. A
    // text of 40 lines takes three calls.
    start = rows[n - 1].next;
  }
  return lines;
}
}  // namespace

// Measures at the given size without shrinking, so the result can exceed what DrawWrappedText uses
// once it has reduced the type.
float TextBoxHeight(NVGcontext* vg, float width, const std::string& text, float size, float lineHeight)
{
  SetFont(vg, "Saira", size);
  nvgTextLineHeight(vg, lineHeight);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  float bounds[4] = {};
  nvgTextBoxBounds(vg, 0, 0, width, text.c_str(), nullptr, bounds);
  return bounds[3] - bounds[1];
}

int DrawWrappedText(NVGcontext* vg, const Rect& rect, const std::string& text, float size, NVGcolor colour,
                    int maxLines, float lineHeight)
{
  maxLines = std::clamp(maxLines, 1, 16);
  float s = size;
  SetFont(vg, "Saira", s);
  std::vector<std::string> lines = BreakLines(vg, text, rect.w);
  // A smaller size changes where lines break, so the text is broken again after each step.
  while (int(lines.size()) > maxLines && s > 0.8f * size) {
    s -= 0.5f;
    SetFont(vg, "Saira", s);
    lines = BreakLines(vg, text, rect.w);
  }
  nvgFillColor(vg, colour);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  nvgTextLineHeight(vg, lineHeight);
  const int shown = std::min(int(lines.size()), maxLines);
  for (int i = 0; i < shown; ++i) {
    std::string line = lines[size_t(i)];
    if (i == maxLines - 1 && int(lines.size()) > maxLines) {
      // The last line takes the rest of the text, cut to fit with "..".
      for (size_t k = size_t(i) + 1; k < lines.size(); ++k) line += " " + lines[k];
      while (line.size() > 1 && nvgTextBounds(vg, 0, 0, (line + "..").c_str(), nullptr, nullptr) > rect.w)
        line.resize(DropLastUtf8Char(line));
      line += "..";
    }
    const float y = rect.y + float(i) * s * lineHeight;
    if (gTextProbe) gTextProbe(line, rect.x, y);
    nvgText(vg, rect.x, y, line.c_str(), nullptr);
  }
  return shown;
}

float DrawSectionTitle(NVGcontext* vg, float x, float y, const std::string& text, int align)
{
  return DrawSpacedText(vg, x, y, text, 11.5f, Rgb(140, 143, 149), 2.2f, align, "Saira");
}

}  // namespace levora::ui
