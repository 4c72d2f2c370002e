#pragma once
// Plain value types of the graphics layer: rectangles, colours, text styles, mouse and key state.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace iplug::igraphics {

constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;
constexpr int kNoValIdx = -1;

// Left, top, right, bottom in editor units. A point is inside when L <= x < R and T <= y < B.
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  static IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Empty() const { return W() <= 0.f || H() <= 0.f; }

  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool ContainsEdge(float x, float y) const { return x >= L && x <= R && y >= T && y <= B; }
  bool Contains(const IRECT& r) const { return r.L >= L && r.R <= R && r.T >= T && r.B <= B; }
  bool Intersects(const IRECT& r) const { return L < r.R && r.L < R && T < r.B && r.T < B; }
  IRECT Intersect(const IRECT& r) const
  {
    IRECT i(std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B));
    return i.Empty() ? IRECT() : i;
  }
  IRECT Union(const IRECT& r) const
  {
    if (Empty()) return r;
    if (r.Empty()) return *this;
    return IRECT(std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B));
  }
  // Positive padding grows the rectangle.
  IRECT GetPadded(float p) const { return IRECT(L - p, T - p, R + p, B + p); }
  IRECT GetPadded(float l, float t, float r, float b) const { return IRECT(L + l, T + t, R + r, B + b); }
  IRECT GetTranslated(float x, float y) const { return IRECT(L + x, T + y, R + x, B + y); }
  IRECT GetScaled(float s) const { return IRECT(L * s, T * s, R * s, B * s); }
  IRECT GetFromRight(float w) const { return IRECT(R - w, T, R, B); }
  IRECT GetFromBottom(float h) const { return IRECT(L, B - h, R, B); }
  IRECT GetFromBRHC(float w, float h) const { return IRECT(R - w, B - h, R, B); }

  bool operator==(const IRECT&) const = default;
};

// Components 0..255. The constructor takes alpha first: IColor(255, r, g, b).
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  IColor WithOpacity(float alpha) const { return IColor(std::clamp(int(alpha * 255.f + 0.5f), 0, 255), R, G, B); }
  bool operator==(const IColor&) const = default;
};

inline const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline const IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
inline const IColor COLOR_BLACK(255, 0, 0, 0);
inline const IColor COLOR_WHITE(255, 255, 255, 255);
inline const IColor COLOR_GRAY(255, 127, 127, 127);
inline const IColor COLOR_LIGHT_GRAY(255, 200, 200, 200);

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

// A text style: face id (as given to IGraphics::LoadFont), size, colours and alignment. The text-entry colours are
// used when the style is handed to IGraphics::CreateTextEntry.
struct IText {
  float mSize = 14.f;
  IColor mFGColor = COLOR_BLACK;
  std::string mFont;
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  IColor mTextEntryBGColor = COLOR_WHITE;
  IColor mTextEntryFGColor = COLOR_BLACK;
  // Degrees clockwise; the text turns about the centre of its rectangle (-90 reads bottom to top).
  float mAngle = 0.f;

  IText() = default;
  IText(float size, const IColor& color = COLOR_BLACK, const char* font = "", EAlign align = EAlign::Center,
        EVAlign valign = EVAlign::Middle, const IColor& teBG = COLOR_WHITE, const IColor& teFG = COLOR_BLACK)
  : mSize(size), mFGColor(color), mFont(font ? font : ""), mAlign(align), mVAlign(valign), mTextEntryBGColor(teBG),
    mTextEntryFGColor(teFG)
  {
  }
};

// How path strokes meet at corners.
struct IStrokeOptions {
  float mMiterLimit = 10.f;
};

// A text buffer handed to the file dialogs, which fill it with the chosen path.
class WDL_String {
public:
  WDL_String() = default;
  WDL_String(const char* s) : mText(s ? s : "") {}
  const char* Get() const { return mText.c_str(); }
  void Set(const char* s) { mText = s ? s : ""; }
  int GetLength() const { return int(mText.size()); }

private:
  std::string mText;
};

enum class EFileAction { Open, Save };

struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;

  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
};

// Windows virtual key codes, which the products compare against.
enum EVirtualKey {
  kVK_NONE = 0,
  kVK_BACK = 8,
  kVK_TAB = 9,
  kVK_RETURN = 13,
  kVK_SHIFT = 16,
  kVK_CONTROL = 17,
  kVK_MENU = 18,  // Alt
  kVK_ESCAPE = 27,
  kVK_SPACE = 32,
  kVK_PRIOR = 33,
  kVK_NEXT = 34,
  kVK_END = 35,
  kVK_HOME = 36,
  kVK_LEFT = 37,
  kVK_UP = 38,
  kVK_RIGHT = 39,
  kVK_DOWN = 40,
  kVK_DELETE = 46,
  kVK_0 = 48,
  kVK_A = 65,
  kVK_Z = 90,
};

// One key event: the virtual key and the UTF-8 text it types (empty for keys that type nothing).
struct IKeyPress {
  int VK = kVK_NONE;
  char utf8[5] = {};
  bool S = false, C = false, A = false;

  IKeyPress() = default;
  IKeyPress(const char* text, int vk, bool s = false, bool c = false, bool a = false) : VK(vk), S(s), C(c), A(a)
  {
    if (text) std::memcpy(utf8, text, strnlen(text, sizeof(utf8) - 1));
  }
};

enum class ECursor { ARROW, SIZEALL, IBEAM, SIZEWE, SIZENS, SIZENWSE, HAND };

// Scale: dragging the corner scales the whole drawing. Size: the editor's logical size changes, the scale stays.
enum class EUIResizerMode { Scale, Size };

class IGraphics;
class IControl;
class IPopupMenu;

using IActionFunction = std::function<void(IControl*)>;
// Returns true when the key was handled; isUp tells key up from key down.
using IKeyHandlerFunc = std::function<bool(const IKeyPress& key, bool isUp)>;
// Called once with the chosen file's (or folder's) path, empty when the dialog was cancelled or could not open.
using IFileDialogCompletionHandlerFunc = std::function<void(const WDL_String& fileName, const WDL_String& path)>;

}  // namespace iplug::igraphics
