/*
 * Draws a row of segments, highlights the selected one and turns a click's x position into a
 * segment index. The selection is read afresh on drawing rather than stored, from the getter or
 * the bound parameter, and a click goes back through the setter or that parameter. Only the
 * hovered index is kept here.
 */
#include "SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "EditorStyle.h"
#include "kit/core/IParam.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara {

using namespace iplug::igraphics;

SegmentedControl::SegmentedControl(const IRECT& box, int paramIdx, std::vector<std::string> labels_, float fontSize_,
                                   NVGcolor accent_, Getter getter_, Setter setter_)
: IControl(box, paramIdx), labels(std::move(labels_)), fontSize(fontSize_), accent(accent_), getter(std::move(getter_)),
  setter(std::move(setter_))
{
}

int SegmentedControl::SelectedIndex() const
{
  if (getter) return getter();
  // Rounds instead of truncating, so a value that comes back as 0.9999 still selects segment 1.
  if (const iplug::IParam* param = GetParam()) return int(std::lround(param->FromNormalized(GetValue())));
  return 0;
}

int SegmentedControl::SegmentAt(float x) const
{
  // Counting at least one segment avoids a division by zero and a clamp whose upper limit would be
  // -1.
  const int n = std::max(int(labels.size()), 1);
  const IRECT& box = GetRECT();
  // With a box at 34 of width 262 and three labels, x 150 gives 116 / 87.33 = 1.33, so segment 1.
  // The right edge gives 3 and is clamped to 2.
  return std::clamp(int((x - box.L) / (box.W() / float(n))), 0, n - 1);
}

void SegmentedControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  const IRECT& box = GetRECT();
  const float x = box.L, y = box.T, w = box.W(), h = box.H();
  style::FillRoundedRect(vg, x, y, w, h, 6.f, style::BoxFill());
  style::StrokeRoundedRect(vg, x, y, w, h, 6.f, 1.f, style::BoxStroke());

  const int n = int(labels.size());
  if (n == 0) return;
  const int selected = SelectedIndex();
  const int hover = mMouseIsOver ? hovered : -1;
  const float segment = w / float(n);
  for (int i = 0; i < n; ++i) {
    // The inset of 3 on each side is only visual: SegmentAt divides the full box, so a click in
    // the gap still selects a segment.
    const float sx = x + 3.f + float(i) * segment, sy = y + 3.f, sw = segment - 6.f, sh = h - 6.f;
    NVGcolor text = style::TextNormal();
    if (i == selected) {
      const NVGcolor dimmed = nvgRGBAf(accent.r * 0.22f, accent.g * 0.26f, accent.b * 0.27f, 1.f);
      style::FillRoundedRect(vg, sx, sy, sw, sh, 4.f, dimmed);
      NVGcolor rim = accent;
      rim.a = 0.8f;
      style::StrokeRoundedRect(vg, sx, sy, sw, sh, 4.f, 1.f, rim);
      text = accent;
    } else if (i == hover) {
      style::FillRoundedRect(vg, sx, sy, sw, sh, 4.f, style::HoverFill());
    }
    style::TextStyle(vg, style::kFontLabel, fontSize, text);
    ui::DrawLetterSpacedText(vg, sx + sw / 2.f, y + h / 2.f + 0.5f, labels[size_t(i)].c_str(), 2.f, 1);
  }
}

void SegmentedControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)y;
  if (!mod.L) return;
  const int segment = SegmentAt(x);
  // The setter takes precedence over a bound parameter, as the getter does in SelectedIndex. For a
  // parameter, the segment index is its plain value.
  if (setter) {
    setter(segment);
  } else if (const iplug::IParam* param = GetParam()) {
    SetValueFromUserInput(param->ToNormalized(segment));
  }
  SetDirty(false);
}

void SegmentedControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  const int segment = SegmentAt(x);
  if (segment != hovered) {
    hovered = segment;
    SetDirty(false);
  }
}

void SegmentedControl::OnMouseOut()
{
  IControl::OnMouseOut();
  hovered = -1;
  SetDirty(false);
}

}  // namespace kelvara
