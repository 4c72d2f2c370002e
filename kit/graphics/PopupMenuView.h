#pragma once
// A pop-up menu drawn by the layer inside the editor: one panel for the menu and one for each opened submenu.
#include <vector>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

class PopupMenuView {
public:
  struct Outcome {
    bool done = false;               // the menu closed
    IPopupMenu* chosenMenu = nullptr;  // the (sub)menu whose chosen index was set; null when dismissed
  };

  PopupMenuView(IGraphics& g, IControl& owner, IPopupMenu& menu, const IRECT& anchor, int valIdx);

  Outcome OnMouseDown(float x, float y);
  void OnMouseOver(float x, float y);
  Outcome OnKeyDown(const IKeyPress& key);
  void Draw(IGraphics& g) const;
  bool IsDirty() const { return mDirty; }
  void SetClean() { mDirty = false; }

  IControl& Owner() const { return mOwner; }
  IPopupMenu& Menu() const { return mMenu; }
  int ValIdx() const { return mValIdx; }

  static constexpr float kRowHeight = 22.f;
  static constexpr float kSeparatorHeight = 9.f;
  static constexpr float kTextSize = 13.f;

private:
  struct Panel {
    IPopupMenu* menu = nullptr;
    IRECT rect;
    std::vector<IRECT> rows;
    int hover = -1;
  };

  void OpenPanel(IPopupMenu& menu, const IRECT& anchor, bool beside);
  Outcome Choose(size_t panel, int row);
  // Panel and row under the point; false when outside every panel.
  bool Find(float x, float y, size_t& panel, int& row) const;

  IGraphics& mGraphics;
  IControl& mOwner;
  IPopupMenu& mMenu;
  int mValIdx;
  std::vector<Panel> mPanels;
  bool mDirty = true;
};

}  // namespace iplug::igraphics
