// Palette, text and the small controls every page of the comparison editor is built from.
#include <algorithm>
#include <cmath>

#include "Drawing.h"
#include "shared/ui/DrawingHelpers.h"

namespace pc {

namespace {

// One observer is shared by all callers and created at first use. SetDrawnTextObserver writes it
// and Report reads it without a lock, so setting it and drawing belong on one thread.
std::function<void(const DrawnText&)>& Observer()
{
  static std::function<void(const DrawnText&)> observer;
  return observer;
}

// The observer gets the text as drawn: a name cut by DrawTruncatedText arrives with its ellipsis,
// and a text from DrawFittedText with its reduced size. Text also reports empty strings.
void Report(const std::string& text, float x, float y, const char* font, float size, NVGcolor colour, int align)
{
  if (Observer()) Observer()({text, x, y, font, size, colour, align});
}

void SetFont(NVGcontext* vg, const char* font, float size)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0);
}

// Measures with the font state of the context, so SetFont has to come first.
float PlainWidth(NVGcontext* vg, const std::string& text)
{
  return text.empty() ? 0.f : nvgTextBounds(vg, 0, 0, text.c_str(), nullptr, nullptr);
}

std::string TruncatedText(NVGcontext* vg, float maxWidth, const std::string& text, float size)
{
  nvgSave(vg);
  SetFont(vg, kFontLabel, size);
  std::string shown = text;
  if (PlainWidth(vg, shown) > maxWidth) {
    static const std::string kEllipsis = "\xE2\x80\xA6";
    std::string cut = text;
    shown.clear();
    // Takes off one character per round until the rest plus the ellipsis fits. Bytes of the form
    // 10xxxxxx continue a UTF-8 character, so the cut steps back to its first byte: "Café" has
    // five bytes and loses two, leaving "Caf". If not even the ellipsis fits, the result is empty
    // and DrawTruncatedText draws nothing.
    while (!cut.empty()) {
      size_t end = cut.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
      cut.resize(end);
      if (PlainWidth(vg, cut + kEllipsis) <= maxWidth) {
        shown = cut + kEllipsis;
        break;
      }
    }
    if (shown.empty() && PlainWidth(vg, kEllipsis) <= maxWidth) shown = kEllipsis;
  }
  nvgRestore(vg);
  return shown;
}

}  // namespace

// NanoVG finds a face by its name, so these have to equal the names under which the fonts were
// added to the context.
const char* const kFontTitle = "Michroma";
const char* const kFontLabel = "Saira";
const char* const kFontNumber = "Rajdhani";

NVGcolor Rgba(int r, int g, int b, int a) { return kelvara::ui::NvgRgba(r, g, b, a); }
NVGcolor Accent(int alpha) { return Rgba(62, 232, 242, alpha); }
NVGcolor Warning(int alpha) { return Rgba(255, 183, 74, alpha); }
NVGcolor Alert() { return Rgba(255, 95, 87); }
NVGcolor TextOnAccent() { return Rgba(11, 26, 28); }
NVGcolor BrightText() { return Rgba(240, 241, 243); }
NVGcolor PrimaryText() { return Rgba(214, 216, 220); }
NVGcolor SecondaryText() { return Rgba(176, 179, 185); }
NVGcolor MutedText() { return Rgba(140, 143, 149); }
NVGcolor DimText() { return Rgba(88, 91, 97); }

// An empty function switches reporting off again, because Report tests the observer before calling
// it.
void SetDrawnTextObserver(std::function<void(const DrawnText&)> observer) { Observer() = std::move(observer); }

// Chooses between plain and letter-spaced measuring by the same test as Text, so that the width
// agrees with what Text draws. The save and restore keep the caller's font settings.
float TextWidth(NVGcontext* vg, const std::string& text, const char* font, float size, float spacing)
{
  nvgSave(vg);
  SetFont(vg, font, size);
  const float w = spacing == 0 ? PlainWidth(vg, text) : kelvara::ui::LetterSpacedTextWidth(vg, text.c_str(), spacing);
  nvgRestore(vg);
  return w;
}

// Returns the width, which callers use to place what follows. Font and fill colour stay set in the
// context afterwards. In the plain branch y is the vertical middle of the line, and align is 1 for
// centre, 2 for right and anything else for left.
float Text(NVGcontext* vg, float x, float y, const std::string& text, const char* font, float size, NVGcolor colour,
           float spacing, int align)
{
  SetFont(vg, font, size);
  nvgFillColor(vg, colour);
  Report(text, x, y, font, size, colour, align);
  if (spacing != 0) return kelvara::ui::DrawLetterSpacedText(vg, x, y, text.c_str(), spacing, align);
  const int h = align == 1 ? NVG_ALIGN_CENTER : align == 2 ? NVG_ALIGN_RIGHT : NVG_ALIGN_LEFT;
  nvgTextAlign(vg, h | NVG_ALIGN_MIDDLE);
  if (!text.empty()) nvgText(vg, x, y, text.c_str(), nullptr);
  return PlainWidth(vg, text);
}

float DrawFittedText(NVGcontext* vg, float x, float y, const std::string& text, float startSize, float maxWidth,
                     NVGcolor colour, float startSpacing, int align, const char* font)
{
  float size = startSize, spacing = startSpacing;
  float width = TextWidth(vg, text, font, size, spacing);
  // Shrinks by half a unit per round until the text fits or the size is down to 60 percent: a
  // start size of 12.5 stops at 7.5 after ten rounds. Spacing shrinks along with it but not below
  // 0.2. A text still too wide then is drawn past maxWidth, which the returned width reveals.
  while (width > maxWidth && size > 0.6f * startSize) {
    size -= 0.5f;
    spacing = std::max(0.2f, spacing - 0.15f);
    width = TextWidth(vg, text, font, size, spacing);
  }
  Text(vg, x, y, text, font, size, colour, spacing, align);
  return width;
}

void DrawTruncatedText(NVGcontext* vg, float x, float y, float maxWidth, const std::string& text, float size,
                       NVGcolor colour)
{
  // TruncatedText measures in kFontLabel without spacing, so the drawing has to use the same
  // settings or the cut text might not fit.
  const std::string shown = TruncatedText(vg, maxWidth, text, size);
  if (!shown.empty()) Text(vg, x, y, shown, kFontLabel, size, colour);
}

// Unlike in Text, y is the top of the first line. Font, alignment and line height are set before
// measuring because the bounds depend on them. The result is the height, lowest edge minus
// highest, so that a caller can put more text below.
float DrawParagraph(NVGcontext* vg, float x, float y, float width, const std::string& text, float size,
                    NVGcolor colour, float lineHeight)
{
  SetFont(vg, kFontLabel, size);
  nvgFillColor(vg, colour);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  nvgTextLineHeight(vg, lineHeight);
  float bounds[4] = {0, 0, 0, 0};
  nvgTextBoxBounds(vg, x, y, width, text.c_str(), nullptr, bounds);
  nvgTextBox(vg, x, y, width, text.c_str(), nullptr);
  // Line height stays in the context's state, so it goes back to 1 for later texts.
  nvgTextLineHeight(vg, 1);
  Report(text, x, y, kFontLabel, size, colour, 0);
  return bounds[3] - bounds[1];
}

float DrawLink(NVGcontext* vg, float x, float y, const std::string& text, bool hovered, float size)
{
  const float width = Text(vg, x, y, text, kFontLabel, size, Accent(hovered ? 255 : 205), 0.4f, 0);
  if (hovered) kelvara::ui::FillRect(vg, x, y + 0.55f * size, width, 1, Accent(160));
  return width;
}

void FillRounded(NVGcontext* vg, const Rect& r, float radius, NVGcolor fill)
{
  kelvara::ui::FillRoundedRect(vg, r.x, r.y, r.w, r.h, radius, fill);
}

void StrokeRounded(NVGcontext* vg, const Rect& r, float radius, NVGcolor stroke, float width)
{
  kelvara::ui::StrokeRoundedRect(vg, r.x, r.y, r.w, r.h, radius, width, stroke);
}

void DrawButton(NVGcontext* vg, const Rect& r, bool active, bool hovered, float radius)
{
  if (active) {
    // The glow is a larger rectangle with the button's shape as a hole, so it colours the
    // surroundings and not the area under the button. The hole winding applies to the last
    // subpath, hence the order of the two shapes.
    nvgBeginPath(vg);
    nvgRect(vg, r.x - 14, r.y - 14, r.w + 28, r.h + 28);
    nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
    nvgPathWinding(vg, NVG_HOLE);
    nvgFillPaint(vg, nvgBoxGradient(vg, r.x, r.y, r.w, r.h, radius, 14, Accent(70), Accent(0)));
    nvgFill(vg);
  }
  // Active wins over hovered. The active top colour repeats the values of Accent and has to change
  // with it.
  const NVGcolor top = active ? Rgba(62, 232, 242) : hovered ? Rgba(58, 61, 66) : Rgba(52, 55, 60);
  const NVGcolor bottom = active ? Rgba(40, 200, 212) : hovered ? Rgba(44, 46, 50) : Rgba(38, 40, 44);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
  nvgFillPaint(vg, nvgLinearGradient(vg, r.x, r.y, r.x, r.y + r.h, top, bottom));
  nvgFill(vg);
  StrokeRounded(vg, r, radius, active ? Accent() : Rgba(74, 77, 83));
}

void DrawSegmentedControl(NVGcontext* vg, const Rect& r, const char* const* labels, int count, int selected,
                          int hovered, float size, float spacing)
{
  FillRounded(vg, r, 6, Rgba(26, 28, 31));
  StrokeRounded(vg, r, 6, Rgba(64, 67, 72));
  // Guards the division below; the empty frame has been drawn by then.
  if (count < 1) return;
  const float w = r.w / float(count);
  for (int i = 0; i < count; ++i) {
    // Each segment is inset by 3 on all sides. The header's mode switch, 270 wide from x 414, has
    // segments of 135: the first inner box runs from 417 to 546 with its label centred at 481.5,
    // and the second starts at 552.
    const Rect inner{r.x + float(i) * w + 3, r.y + 3, w - 6, r.h - 6};
    const bool isSelected = i == selected;
    if (isSelected) {
      FillRounded(vg, inner, 4, Rgba(14, 60, 66));
      StrokeRounded(vg, inner, 4, Accent(204));
    } else if (i == hovered) {
      FillRounded(vg, inner, 4, Rgba(40, 42, 46));
    }
    Text(vg, inner.x + inner.w / 2, inner.y + inner.h / 2 + 0.5f, labels[i], kFontLabel, size,
         isSelected ? Accent() : SecondaryText(), spacing, 1);
  }
}

// The two end cells are squares as wide as the control is high. For the rectangle {80, 374, 232,
// 52} the dividers stand at 132 and 260, the minus is centred at 106, the plus at 286 and the
// value at 196.
void DrawStepper(NVGcontext* vg, const Rect& r, const std::string& value, bool minusHovered, bool plusHovered,
                 float size)
{
  FillRounded(vg, r, 6, Rgba(26, 28, 31));
  StrokeRounded(vg, r, 6, Rgba(64, 67, 72));
  for (const float x : {r.x + r.h, r.x + r.w - r.h}) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x, r.y + 5);
    nvgLineTo(vg, x, r.y + r.h - 5);
    nvgStrokeColor(vg, Rgba(52, 54, 59));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  }
  const float cy = r.y + r.h / 2;
  const float minusX = r.x + r.h / 2, plusX = r.x + r.w - r.h / 2;
  kelvara::ui::FillRect(vg, minusX - 7, cy - 1, 14, 2, minusHovered ? Accent() : SecondaryText());
  const NVGcolor plus = plusHovered ? Accent() : SecondaryText();
  kelvara::ui::FillRect(vg, plusX - 7, cy - 1, 14, 2, plus);
  kelvara::ui::FillRect(vg, plusX - 1, cy - 7, 2, 14, plus);
  Text(vg, r.x + r.w / 2, cy + 1, value, kFontNumber, size, Warning(), 0.5f, 1);
}

void DrawValueBar(NVGcontext* vg, const Rect& r, const char* label, const std::string& value, float from, float to,
                  bool bright, bool enabled, bool hovered, float labelSize)
{
  FillRounded(vg, r, 5, Rgba(22, 24, 28));
  StrokeRounded(vg, r, 5, hovered && enabled ? Rgba(90, 94, 100) : Rgba(44, 47, 52));
  if (enabled) {
    // from and to are fractions of the track and may come in either order, so a bar can grow left
    // or right from a middle value. On a track of 100, from 0.5 and to 0.25 fill 25 to 50. They
    // are not clamped here, so callers have to keep them within 0 to 1.
    const float trackX = r.x + 3, trackW = r.w - 6;
    const float a = trackX + trackW * std::min(from, to), b = trackX + trackW * std::max(from, to);
    kelvara::ui::FillRect(vg, a, r.y + 3, b - a, r.h - 6, Accent(bright ? 70 : 40));
    kelvara::ui::FillRect(vg, a, r.y + r.h - 5, b - a, 2, Accent(bright ? 230 : 120));
  }
  Text(vg, r.x + 9, r.y + r.h / 2 + 0.5f, label, kFontLabel, labelSize, enabled ? SecondaryText() : DimText(), 1, 0);
  Text(vg, r.x + r.w - 9, r.y + r.h / 2 + 1, value, kFontNumber, 19, enabled ? PrimaryText() : DimText(), 0.3f, 2);
}

void DrawScrollBar(NVGcontext* vg, const Rect& list, int first, int visible, int total)
{
  if (total <= visible) return;
  // The thumb takes the visible share of the height but at least 24, and its travel is the height
  // left over. With a height of 400, 10 of 40 rows visible and first at 15, the thumb is 100 high
  // and starts 300 * 15 / 30 = 150 down. At first = total - visible it ends flush with the list.
  const float thumb = std::max(float(visible) * list.h / float(total), 24.f);
  const float top = list.y + (list.h - thumb) * float(first) / float(std::max(total - visible, 1));
  FillRounded(vg, {list.x + list.w - 5, top, 3, thumb}, 1.5f, Rgba(110, 113, 118, 160));
}

}  // namespace pc
