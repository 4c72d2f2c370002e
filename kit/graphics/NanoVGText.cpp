// NanoVG's text calls under their own names: texts in runs (drawing order, fallback faces) and the 1x layout of
// shrunk texts, then NanoVG's own (NanoVGText.h).
#include "NanoVGText.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "TextRuns.h"
#include "platform/TextOrder.h"

namespace iplug::igraphics {
namespace {

const char* EndOf(const char* string, const char* end) { return end ? end : string + std::strlen(string); }

bool IsAscii(const char* string, const char* end)
{
  for (const char* s = string; s != end; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  return true;
}

// The text's runs when NanoVG's own drawing of it would be wrong (a right-to-left or joining script, a character
// the face lacks); null for the common text NanoVG draws right (ASCII, or every character in the face).
std::shared_ptr<const TextRuns> RunsOf(NVGcontext* vg, const char* string, const char* end)
{
  const int font = CurrentFont(vg);
  if (font < 0 || !string) return nullptr;
  end = EndOf(string, end);
  if (IsAscii(string, end)) return nullptr;
  std::shared_ptr<const TextRuns> runs = LayOutTextRuns(vg, font, string, end);
  return runs->plain ? nullptr : runs;
}

bool Shrunk(NVGcontext* vg) { return TextRasterScale(vg) < 1.f; }

// Lays the text out as at 1x: the transform's scale taken out while NanoVG measures, put back after. Positions and
// widths come out in the same user units as under the transform.
class AtDesignScale {
public:
  explicit AtDesignScale(NVGcontext* vg) : mVG(vg)
  {
    nvgCurrentTransform(vg, mTransform);
    nvgResetTransform(vg);
  }
  ~AtDesignScale()
  {
    nvgResetTransform(mVG);
    nvgTransform(mVG, mTransform[0], mTransform[1], mTransform[2], mTransform[3], mTransform[4], mTransform[5]);
  }
  AtDesignScale(const AtDesignScale&) = delete;
  AtDesignScale& operator=(const AtDesignScale&) = delete;

private:
  NVGcontext* mVG;
  float mTransform[6];
};

// A space or a no-break space.
bool IsSpace(const char* glyph) { return glyph[0] == ' ' || (glyph[0] == '\xC2' && glyph[1] == '\xA0'); }

constexpr int kHorizontalAlign = NVG_ALIGN_LEFT | NVG_ALIGN_CENTER | NVG_ALIGN_RIGHT;

// One line drawn glyph by glyph, each at its 1x position scaled: rounding stays within a glyph instead of adding up
// along the line. Returns the x after the text, as nvgText does.
float DrawAtDesignLayout(NVGcontext* vg, float x, float y, const char* string, const char* end)
{
  if (string == end) return x;
  const int align = CurrentTextAlign(vg);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | (align & ~kHorizontalAlign));
  std::vector<NVGglyphPosition> glyphs(size_t(end - string));
  std::vector<float> pens;
  float width = 0.f;
  {
    const AtDesignScale design(vg);
    width = nvgTextBoundsUnchecked(vg, 0.f, 0.f, string, end, nullptr);
    glyphs.resize(size_t(nvgTextGlyphPositionsUnchecked(vg, 0.f, 0.f, string, end, glyphs.data(), int(glyphs.size()))));
    // A glyph's position is where the one before it ended; its own pen is where the next starts (or the text
    // ends) less its advance, which keeps the kerning between the two.
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const bool last = i + 1 == glyphs.size();
      const char* glyphEnd = last ? end : glyphs[i + 1].str;
      const float next = last ? width : glyphs[i + 1].x;
      pens.push_back(next - nvgTextBoundsUnchecked(vg, 0.f, 0.f, glyphs[i].str, glyphEnd, nullptr));
    }
  }
  // Positions in the pixels NanoVG rasterises at. NanoVG's order of alignments: left wins, then right, then centre.
  const float scale = TextRasterScale(vg);
  float origin = x * scale;
  if (align & NVG_ALIGN_LEFT) {
  } else if (align & NVG_ALIGN_RIGHT) {
    origin -= width * scale;
  } else if (align & NVG_ALIGN_CENTER) {
    origin -= 0.5f * width * scale;
  }
  // NanoVG puts a glyph on the whole pixel at or before its place. Each word after a space moves right until its
  // first glyph lands on the pixel at or after its place, so no space comes out narrower than its scaled width (a
  // space of one and a half pixels would otherwise read as the gap between two letters); a word never moves less
  // than the one before it.
  std::vector<float> at(glyphs.size());
  float shift = 0.f;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const float exact = origin + pens[i] * scale;
    if (i > 0 && IsSpace(glyphs[i - 1].str)) shift = std::ceil(exact + shift - 1e-3f) - exact + 1e-3f;
    at[i] = exact + shift;
  }
  // A right or centred text moves back by whole pixels, which keeps the pixels its words landed on.
  const float back = align & NVG_ALIGN_LEFT     ? 0.f
                     : align & NVG_ALIGN_RIGHT  ? std::ceil(shift)
                     : align & NVG_ALIGN_CENTER ? std::round(0.5f * shift)
                                                : 0.f;
  for (size_t i = 0; i < glyphs.size(); ++i)
    nvgTextUnchecked(vg, (at[i] - back) / scale, y, glyphs[i].str, i + 1 == glyphs.size() ? end : glyphs[i + 1].str);
  nvgTextAlign(vg, align);
  return (origin + width * scale + shift - back) / scale;
}

// The face, size and alignment of the current state, put back when the runs are done.
class KeepTextState {
public:
  explicit KeepTextState(NVGcontext* vg)
  : mVG(vg), mFont(CurrentFont(vg)), mAlign(CurrentTextAlign(vg)), mSize(CurrentFontSize(vg))
  {
  }
  ~KeepTextState()
  {
    nvgFontFaceId(mVG, mFont);
    nvgFontSize(mVG, mSize);
    nvgTextAlign(mVG, mAlign);
  }
  KeepTextState(const KeepTextState&) = delete;
  KeepTextState& operator=(const KeepTextState&) = delete;

  float Size() const { return mSize; }
  int Align() const { return mAlign; }

private:
  NVGcontext* mVG;
  int mFont, mAlign;
  float mSize;
};

void SelectRun(NVGcontext* vg, const TextRun& run, float size)
{
  nvgFontFaceId(vg, run.font);
  nvgFontSize(vg, size * run.sizeScale);
}

const char* RunBegin(const TextRun& run) { return run.text.data(); }
const char* RunEnd(const TextRun& run) { return run.text.data() + run.text.size(); }

// The layout's measures, kept for the state's size, spacing and raster scale; cleared when one of them changed.
TextRuns::Measured& MeasuredAt(NVGcontext* vg, const TextRuns& layout, float size)
{
  TextRuns::Measured& m = layout.measured;
  const float spacing = CurrentLetterSpacing(vg), scale = TextRasterScale(vg);
  if (m.size != size || m.spacing != spacing || m.scale != scale) {
    m = {size, spacing, scale, {}, {}};
  }
  return m;
}

// Each run's advance at the state's size (at 1x when shrunk, as NanoVG's measuring calls answer then).
const std::vector<float>& RunWidths(NVGcontext* vg, const TextRuns& layout, float size)
{
  TextRuns::Measured& m = MeasuredAt(vg, layout, size);
  if (m.widths.size() == layout.runs.size()) return m.widths;
  const KeepTextState state(vg);
  std::optional<AtDesignScale> design;
  if (Shrunk(vg)) design.emplace(vg);
  m.widths.clear();
  for (const TextRun& run : layout.runs) {
    SelectRun(vg, run, size);
    m.widths.push_back(nvgTextBoundsUnchecked(vg, 0.f, 0.f, RunBegin(run), RunEnd(run), nullptr));
  }
  return m.widths;
}

float Sum(const std::vector<float>& widths)
{
  float sum = 0.f;
  for (float w : widths) sum += w;
  return sum;
}

// Where a line of the width starts for the state's horizontal alignment (NanoVG's order: left, right, centre).
float LineStart(float x, float width, int align)
{
  if (align & NVG_ALIGN_LEFT) return x;
  if (align & NVG_ALIGN_RIGHT) return x - width;
  if (align & NVG_ALIGN_CENTER) return x - 0.5f * width;
  return x;
}

// The runs side by side on the product face's baseline, as nvgText draws one text.
float DrawRuns(NVGcontext* vg, float x, float y, const TextRuns& layout)
{
  const KeepTextState state(vg);
  const float baseline = y + BaselineOffset(vg, CurrentFont(vg), state.Align());
  const std::vector<float>& widths = RunWidths(vg, layout, state.Size());
  const float start = LineStart(x, Sum(widths), state.Align());
  const bool shrunk = Shrunk(vg);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  float pen = start;
  for (size_t r = 0; r < layout.runs.size(); ++r) {
    const TextRun& run = layout.runs[r];
    SelectRun(vg, run, state.Size());
    if (shrunk) DrawAtDesignLayout(vg, pen, baseline, RunBegin(run), RunEnd(run));
    else nvgTextUnchecked(vg, pen, baseline, RunBegin(run), RunEnd(run));
    pen += widths[r];
  }
  return pen;
}

float RunsBounds(NVGcontext* vg, float x, float y, const TextRuns& layout, float* bounds)
{
  const KeepTextState state(vg);
  const std::vector<float>& widths = RunWidths(vg, layout, state.Size());
  const float width = Sum(widths);
  if (!bounds) return width;
  std::optional<AtDesignScale> design;
  if (Shrunk(vg)) design.emplace(vg);
  // The height is the product face's line, whatever the text.
  nvgTextBoundsUnchecked(vg, x, y, "", nullptr, bounds);
  const float baseline = y + BaselineOffset(vg, CurrentFont(vg), state.Align());
  float pen = LineStart(x, width, state.Align());
  bounds[0] = bounds[2] = pen;
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  for (size_t r = 0; r < layout.runs.size(); ++r) {
    const TextRun& run = layout.runs[r];
    SelectRun(vg, run, state.Size());
    float b[4] = {};
    nvgTextBoundsUnchecked(vg, pen, baseline, RunBegin(run), RunEnd(run), b);
    bounds[0] = std::min(bounds[0], b[0]);
    bounds[2] = std::max(bounds[2], b[2]);
    pen += widths[r];
  }
  return width;
}

// The character of the run whose UTF-8 starts at the byte.
size_t RunCharAt(const TextRun& run, size_t byte)
{
  return size_t(std::upper_bound(run.starts.begin(), run.starts.end(), byte) - run.starts.begin()) - 1;
}

// Glyph positions in drawing order, each naming its character in the caller's text.
int RunsGlyphPositions(NVGcontext* vg, float x, float y, const char* string, const TextRuns& layout,
                       NVGglyphPosition* positions, int maxPositions)
{
  const KeepTextState state(vg);
  const std::vector<float>& widths = RunWidths(vg, layout, state.Size());
  std::optional<AtDesignScale> design;
  if (Shrunk(vg)) design.emplace(vg);
  const float baseline = y + BaselineOffset(vg, CurrentFont(vg), state.Align());
  float pen = LineStart(x, Sum(widths), state.Align());
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  int count = 0;
  std::vector<NVGglyphPosition> glyphs;
  for (size_t r = 0; r < layout.runs.size() && count < maxPositions; ++r) {
    const TextRun& run = layout.runs[r];
    SelectRun(vg, run, state.Size());
    glyphs.resize(run.starts.size());
    const int n = nvgTextGlyphPositionsUnchecked(vg, pen, baseline, RunBegin(run), RunEnd(run), glyphs.data(),
                                                 int(glyphs.size()));
    for (int k = 0; k < n && count < maxPositions; ++k) {
      NVGglyphPosition p = glyphs[size_t(k)];
      p.str = string + run.source[RunCharAt(run, size_t(p.str - RunBegin(run)))];
      positions[count++] = p;
    }
    pen += widths[r];
  }
  return count;
}

// Each logical character's advance (by its byte offset): its glyph's in the run that draws it.
const std::vector<float>& LogicalAdvances(NVGcontext* vg, size_t bytes, const TextRuns& layout)
{
  const KeepTextState state(vg);
  const std::vector<float>& widths = RunWidths(vg, layout, state.Size());
  std::vector<float>& advances = MeasuredAt(vg, layout, state.Size()).advances;
  if (advances.size() == bytes) return advances;
  std::optional<AtDesignScale> design;
  if (Shrunk(vg)) design.emplace(vg);
  advances.assign(bytes, 0.f);
  std::vector<NVGglyphPosition> glyphs;
  for (size_t r = 0; r < layout.runs.size(); ++r) {
    const TextRun& run = layout.runs[r];
    SelectRun(vg, run, state.Size());
    glyphs.resize(run.starts.size());
    const int n = nvgTextGlyphPositionsUnchecked(vg, 0.f, 0.f, RunBegin(run), RunEnd(run), glyphs.data(),
                                                 int(glyphs.size()));
    for (int k = 0; k < n; ++k) {
      const float next = k + 1 < n ? glyphs[size_t(k) + 1].x : widths[r];
      advances[run.source[RunCharAt(run, size_t(glyphs[size_t(k)].str - RunBegin(run)))]] = next - glyphs[size_t(k)].x;
    }
  }
  return advances;
}

bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\v' || c == U'\f' || c == U'\u00A0'; }
bool IsNewline(char32_t c) { return c == U'\n' || c == U'\r' || c == U'\u0085'; }

// Rows of a text with runs, broken as NanoVG breaks rows (at line breaks, after the spaces before a word, inside a
// word wider than the row) in logical order, each row's width that of its glyphs as the runs draw them. nvgText
// then lays each row out in its own drawing order.
int BreakRunLines(NVGcontext* vg, const char* string, const char* end, const TextRuns& layout, float breakRowWidth,
                  NVGtextRow* rows, int maxRows)
{
  const std::vector<size_t>& offsets = layout.offsets;
  const std::u32string& text = layout.logical;
  const std::vector<float>& advances = LogicalAdvances(vg, size_t(end - string), layout);
  const size_t n = text.size();
  const auto at = [&](size_t i) { return i < n ? string + offsets[i] : end; };
  const auto advance = [&](size_t i) { return advances[offsets[i]]; };
  int count = 0;
  const auto emit = [&](size_t from, size_t to, size_t next) {
    float width = 0.f;
    while (to > from && IsBreakSpace(text[to - 1])) --to;
    for (size_t i = from; i < to; ++i) width += advance(i);
    rows[count++] = NVGtextRow{at(from), at(to), at(next), width, 0.f, width};
  };
  size_t i = 0;
  while (i < n && count < maxRows) {
    while (i < n && IsBreakSpace(text[i])) ++i;
    if (i >= n) break;
    const size_t from = i;
    float width = 0.f;
    size_t wordEnd = 0, wordStart = 0;  // the last break: where the words before it end and the next one starts
    bool broken = false;
    for (size_t j = from; j < n && !broken; ++j) {
      const char32_t c = text[j];
      if (IsNewline(c)) {
        const size_t next = c == U'\r' && j + 1 < n && text[j + 1] == U'\n' ? j + 2 : j + 1;
        emit(from, j, next);
        i = next;
        broken = true;
      } else if (IsBreakSpace(c)) {
        if (j > from && !IsBreakSpace(text[j - 1])) wordEnd = j;
        width += advance(j);
      } else {
        if (j > from && IsBreakSpace(text[j - 1])) wordStart = j;
        if (j > from && width + advance(j) > breakRowWidth) {
          const bool atWord = wordEnd > from && wordStart > wordEnd;
          emit(from, atWord ? wordEnd : j, atWord ? wordStart : j);
          i = atWord ? wordStart : j;
          broken = true;
        } else {
          width += advance(j);
        }
      }
    }
    if (!broken) {
      emit(from, n, n);
      i = n;
    }
  }
  return count;
}

// Rows of a text box, broken and placed as nvgTextBox places them: each row's x for the alignment, y from line to
// line.
template <typename Row>
void ForEachBoxRow(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end,
                   Row&& row)
{
  const int align = CurrentTextAlign(ctx);
  float lineHeight = 0.f;
  {
    std::optional<AtDesignScale> design;
    if (Shrunk(ctx)) design.emplace(ctx);
    nvgTextMetrics(ctx, nullptr, nullptr, &lineHeight);
  }
  lineHeight *= CurrentLineHeight(ctx);
  // Many rows a call: a text in runs is measured anew from the row each call starts at.
  NVGtextRow rows[32];
  for (int n; (n = nvgTextBreakLines(ctx, string, end, breakRowWidth, rows, 32)) > 0; string = rows[n - 1].next) {
    for (int i = 0; i < n; ++i, y += lineHeight) {
      if (align & NVG_ALIGN_LEFT)
        row(rows[i], x, y);
      else if (align & NVG_ALIGN_CENTER)
        row(rows[i], x + 0.5f * (breakRowWidth - rows[i].width), y);
      else if (align & NVG_ALIGN_RIGHT)
        row(rows[i], x + breakRowWidth - rows[i].width, y);
    }
  }
}

}  // namespace

bool DrawnInRuns(NVGcontext* vg, const char* string, const char* end) { return RunsOf(vg, string, end) != nullptr; }

float CaretX(NVGcontext* vg, float x, const char* string, const char* end, const char* caret)
{
  end = EndOf(string, end);
  std::vector<NVGglyphPosition> glyphs(size_t(end - string) + 1);
  glyphs.resize(size_t(nvgTextGlyphPositions(vg, x, 0.f, string, end, glyphs.data(), int(glyphs.size()))));
  if (glyphs.empty()) return x;
  // The character the caret stands before, or at the end the last one, which it follows; and its neighbours in
  // typed order, whose places tell the direction it runs in.
  const bool atEnd = caret >= end;
  const NVGglyphPosition *at = nullptr, *before = nullptr, *after = nullptr;
  for (const NVGglyphPosition& g : glyphs)
    if (atEnd ? (!at || g.str > at->str) : g.str == caret) at = &g;
  if (!at) return x;
  for (const NVGglyphPosition& g : glyphs) {
    if (g.str < at->str && (!before || g.str > before->str)) before = &g;
    if (g.str > at->str && (!after || g.str < after->str)) after = &g;
  }
  const bool rtl = after ? after->x < at->x
                   : before ? before->x > at->x
                            : kv::platform::NeedsVisualOrder(
                                kv::platform::DecodeUtf8Text(std::string_view(at->str, size_t(end - at->str))).substr(0, 1));
  const size_t index = size_t(at - glyphs.data());
  const float left = at->x;
  if (atEnd == rtl) return left;
  return index + 1 < glyphs.size() ? glyphs[index + 1].x : x + nvgTextBounds(vg, 0.f, 0.f, string, end, nullptr);
}

}  // namespace iplug::igraphics

using namespace iplug::igraphics;

extern "C" {

float nvgText(NVGcontext* ctx, float x, float y, const char* string, const char* end)
{
  if (const auto runs = RunsOf(ctx, string, end)) return DrawRuns(ctx, x, y, *runs);
  if (!string || CurrentFont(ctx) < 0 || !Shrunk(ctx)) return nvgTextUnchecked(ctx, x, y, string, end);
  return DrawAtDesignLayout(ctx, x, y, string, EndOf(string, end));
}

float nvgTextBounds(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds)
{
  if (const auto runs = RunsOf(ctx, string, end)) return RunsBounds(ctx, x, y, *runs, bounds);
  if (!Shrunk(ctx)) return nvgTextBoundsUnchecked(ctx, x, y, string, end, bounds);
  const AtDesignScale design(ctx);
  return nvgTextBoundsUnchecked(ctx, x, y, string, end, bounds);
}

int nvgTextGlyphPositions(NVGcontext* ctx, float x, float y, const char* string, const char* end,
                          NVGglyphPosition* positions, int maxPositions)
{
  if (const auto runs = RunsOf(ctx, string, end))
    return RunsGlyphPositions(ctx, x, y, string, *runs, positions, maxPositions);
  if (!Shrunk(ctx)) return nvgTextGlyphPositionsUnchecked(ctx, x, y, string, end, positions, maxPositions);
  const AtDesignScale design(ctx);
  return nvgTextGlyphPositionsUnchecked(ctx, x, y, string, end, positions, maxPositions);
}

int nvgTextBreakLines(NVGcontext* ctx, const char* string, const char* end, float breakRowWidth, NVGtextRow* rows,
                      int maxRows)
{
  if (const auto runs = RunsOf(ctx, string, end))
    return maxRows > 0 ? BreakRunLines(ctx, string, EndOf(string, end), *runs, breakRowWidth, rows, maxRows) : 0;
  if (!Shrunk(ctx)) return nvgTextBreakLinesUnchecked(ctx, string, end, breakRowWidth, rows, maxRows);
  const AtDesignScale design(ctx);
  return nvgTextBreakLinesUnchecked(ctx, string, end, breakRowWidth, rows, maxRows);
}

void nvgTextBoxBounds(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end,
                      float* bounds)
{
  const bool runs = RunsOf(ctx, string, end) != nullptr;
  if (!runs && !Shrunk(ctx)) return nvgTextBoxBoundsUnchecked(ctx, x, y, breakRowWidth, string, end, bounds);
  if (!runs || !bounds) {
    const AtDesignScale design(ctx);
    return nvgTextBoxBoundsUnchecked(ctx, x, y, breakRowWidth, string, end, bounds);
  }
  // As NanoVG's: the rows' extents side to side, their lines' from top to bottom.
  const int align = CurrentTextAlign(ctx);
  nvgTextAlign(ctx, NVG_ALIGN_LEFT | (align & ~kHorizontalAlign));
  float line[4] = {};
  nvgTextBounds(ctx, 0.f, 0.f, "", nullptr, line);
  nvgTextAlign(ctx, align);
  float minX = x, maxX = x, minY = y, maxY = y;
  ForEachBoxRow(ctx, x, y, breakRowWidth, string, end, [&](const NVGtextRow& row, float rowX, float rowY) {
    minX = std::min(minX, rowX + row.minx);
    maxX = std::max(maxX, rowX + row.maxx);
    minY = std::min(minY, rowY + line[1]);
    maxY = std::max(maxY, rowY + line[3]);
  });
  bounds[0] = minX;
  bounds[1] = minY;
  bounds[2] = maxX;
  bounds[3] = maxY;
}

// NanoVG's text box, row by row; a text with runs or a shrunk one is broken and drawn row by row here.
void nvgTextBox(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end)
{
  if (CurrentFont(ctx) < 0 || (!Shrunk(ctx) && !RunsOf(ctx, string, end)))
    return nvgTextBoxUnchecked(ctx, x, y, breakRowWidth, string, end);
  const int align = CurrentTextAlign(ctx);
  ForEachBoxRow(ctx, x, y, breakRowWidth, string, end, [&](const NVGtextRow& row, float rowX, float rowY) {
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | (align & ~kHorizontalAlign));
    nvgText(ctx, rowX, rowY, row.start, row.end);
    nvgTextAlign(ctx, align);
  });
}

}  // extern "C"
