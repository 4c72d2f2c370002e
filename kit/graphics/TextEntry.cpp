/*
 * Edits one line of UTF-8 text and draws it with its caret. OnKeyDown turns a key into an edit, a
 * caret move, or a Commit or Cancel that it only reports, leaving the text for the caller to read.
 * The caret is a byte offset that must stay on a character boundary, so single-character moves and
 * deletions go through PrevCharStart and NextCharStart. While everything is selected the caret
 * stands at the end.
 */
#include "TextEntry.h"

#include "IGraphics.h"
#include "NanoVGText.h"

namespace iplug::igraphics {

namespace {
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

// Each character has exactly one byte that is not a continuation byte, so "é" (C3 A9) counts as 1.
int CountUTF8Chars(const std::string& text)
{
  int n = 0;
  for (char c : text)
    if (!IsContinuationByte(c)) ++n;
  return n;
}

// mCaret reads mText.size(), which works because the class declares mText before it. A negative
// maxChars becomes 0.
TextEntry::TextEntry(IControl& owner, const IText& style, const IRECT& bounds, const char* text, int valIdx,
                     int maxChars)
: mOwner(owner), mStyle(style), mBounds(bounds), mText(text ? text : ""), mCaret(mText.size()), mValIdx(valIdx),
  mMaxChars(maxChars > 0 ? maxChars : 0)
{
}

// Steps back at least one byte, then on past continuation bytes: in "aé" position 3 goes to 2,
// then to 1, where the lead byte stops it. At 0 it stays.
size_t TextEntry::PrevCharStart(size_t pos) const
{
  while (pos > 0 && IsContinuationByte(mText[--pos])) {}
  return pos;
}

size_t TextEntry::NextCharStart(size_t pos) const
{
  if (pos >= mText.size()) return mText.size();
  ++pos;
  while (pos < mText.size() && IsContinuationByte(mText[pos])) ++pos;
  return pos;
}

void TextEntry::Insert(const char* utf8)
{
  const std::string typed(utf8);
  // Control characters never enter the text.
  if (typed.empty() || static_cast<unsigned char>(typed[0]) < 0x20 || typed[0] == 0x7F) return;
  // The selection goes before the limit is checked, so with a limit of 4 a digit typed over a
  // selected "1234" fits, while without the selection 4 + 1 is refused.
  if (mAllSelected) {
    mText.clear();
    mCaret = 0;
    mAllSelected = false;
  }
  if (mMaxChars > 0 && CountUTF8Chars(mText) + CountUTF8Chars(typed) > mMaxChars) return;
  mText.insert(mCaret, typed);
  mCaret += typed.size();
}

void TextEntry::DeleteSelectionOrChar(bool forward)
{
  if (mAllSelected) {
    mText.clear();
    mCaret = 0;
    mAllSelected = false;
    return;
  }
  if (forward) {
    // At the end of the text this is mCaret itself, so the erase removes nothing.
    const size_t end = NextCharStart(mCaret);
    mText.erase(mCaret, end - mCaret);
  } else if (mCaret > 0) {
    const size_t start = PrevCharStart(mCaret);
    mText.erase(start, mCaret - start);
    mCaret = start;
  }
}

TextEntry::Result TextEntry::OnKeyDown(const IKeyPress& key)
{
  switch (key.VK) {
    case kVK_RETURN: return Result::Commit;
    case kVK_ESCAPE: return Result::Cancel;
    case kVK_BACK: DeleteSelectionOrChar(false); return Result::Continue;
    case kVK_DELETE: DeleteSelectionOrChar(true); return Result::Continue;
    case kVK_LEFT: mAllSelected = false; mCaret = PrevCharStart(mCaret); return Result::Continue;
    case kVK_RIGHT: mAllSelected = false; mCaret = NextCharStart(mCaret); return Result::Continue;
    case kVK_HOME: mAllSelected = false; mCaret = 0; return Result::Continue;
    case kVK_END: mAllSelected = false; mCaret = mText.size(); return Result::Continue;
    default: break;
  }
  if (key.C && key.VK == kVK_A) {
    mAllSelected = true;
    mCaret = mText.size();
    return Result::Continue;
  }
  if (!key.C) Insert(key.utf8);
  return Result::Continue;
}

void TextEntry::Draw(IGraphics& g) const
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  nvgBeginPath(vg);
  nvgRect(vg, mBounds.L, mBounds.T, mBounds.W(), mBounds.H());
  nvgFillColor(vg, ToNVGColor(mStyle.mTextEntryBGColor));
  nvgFill(vg);
  nvgScissor(vg, mBounds.L, mBounds.T, mBounds.W(), mBounds.H());

  IText style = mStyle;
  style.mFGColor = mStyle.mTextEntryFGColor;
  const float pad = 3.f;
  const IRECT inner = mBounds.GetPadded(-pad, 0.f, -pad, 0.f);
  const float width = g.MeasureText(style, mText.c_str());
  float x = inner.L;
  // Alignment is resolved into x here and the text is then drawn Near, so selection, glyphs and
  // caret share one origin.
  if (style.mAlign == EAlign::Center) x = inner.MW() - 0.5f * width;
  else if (style.mAlign == EAlign::Far) x = inner.R - width;

  const float lineH = style.mSize;
  const float top = inner.MH() - 0.5f * lineH;
  if (mAllSelected && !mText.empty()) {
    nvgBeginPath(vg);
    nvgRect(vg, x, top, width, lineH);
    nvgFillColor(vg, ToNVGColor(style.mFGColor.WithOpacity(0.3f)));
    nvgFill(vg);
  }
  g.DrawText(IText(style.mSize, style.mFGColor, style.mFont.c_str(), EAlign::Near, EVAlign::Middle),
             mText.c_str(), IRECT(x, mBounds.T, x + width + 1.f, mBounds.B));

  // The caret stays lit: frames of the same state are identical. In a text laid out in runs (right-to-left, say) it
  // stands at its character as drawn.
  float caretX = 0.f;
  g.SetTextStyle(style);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  if (DrawnInRuns(vg, mText.data(), mText.data() + mText.size())) {
    caretX = CaretX(vg, x, mText.data(), mText.data() + mText.size(), mText.data() + mCaret);
  } else {
    // Without runs the text is drawn in typed order, so the width of the bytes before the caret
    // gives its place.
    const std::string before = mText.substr(0, mCaret);
    caretX = x + g.MeasureText(style, before.c_str());
  }
  nvgBeginPath(vg);
  nvgRect(vg, caretX, top, 1.f, lineH);
  nvgFillColor(vg, ToNVGColor(style.mFGColor));
  nvgFill(vg);
  nvgRestore(vg);
}

}  // namespace iplug::igraphics
