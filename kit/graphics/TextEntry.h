#pragma once
// The one-line text entry the layer draws over a control. The opening text starts selected, so the first typed
// character replaces it.
#include <string>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

class TextEntry {
public:
  enum class Result { Continue, Commit, Cancel };

  // maxChars 0 is no limit; longer opening texts are kept whole.
  TextEntry(IControl& owner, const IText& style, const IRECT& bounds, const char* text, int valIdx, int maxChars);

  Result OnKeyDown(const IKeyPress& key);
  void Draw(IGraphics& g) const;

  IControl& Owner() const { return mOwner; }
  int ValIdx() const { return mValIdx; }
  const IRECT& Bounds() const { return mBounds; }
  const std::string& Text() const { return mText; }

private:
  void Insert(const char* utf8);
  void DeleteSelectionOrChar(bool forward);
  size_t PrevCharStart(size_t pos) const;
  size_t NextCharStart(size_t pos) const;

  IControl& mOwner;
  IText mStyle;
  IRECT mBounds;
  std::string mText;
  size_t mCaret;          // byte offset at a character boundary
  bool mAllSelected = true;
  int mValIdx;
  int mMaxChars;
};

// Characters (UTF-8 code points) in a text.
int CountUTF8Chars(const std::string& text);

}  // namespace iplug::igraphics
