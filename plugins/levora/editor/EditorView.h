#pragma once
// The window side of the editor: builds every control once per editor window, places them for the current view
// and size, and shows or hides them by group.
#include <string>

#include "Controls.h"
#include "Editor.h"

namespace iplug::igraphics {
class IGraphics;
}

namespace levora {

class EditorView final : public Editor::Window {
public:
  EditorView(Editor& editor, iplug::igraphics::IGraphics& graphics);
  ~EditorView() override;
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  void Layout() override;
  void ApplyPanelVisibility() override;
  void RedrawAll() override;

  iplug::igraphics::IGraphics& Graphics() { return *graphics; }
  // The fonts of the editor, loaded once per window.
  static void LoadFonts(iplug::igraphics::IGraphics& graphics);

private:
  void CreateControls();
  template <typename T>
  T* Add(T* control, const char* group, int help = 0);

  Editor* editor;
  iplug::igraphics::IGraphics* graphics;
  struct MasterControls;
  MasterControls* master = nullptr;  // owned by the graphics' controls; the pointers only place them
  GsControl* background = nullptr;
  GsControl* title = nullptr;
  GsControl* hint = nullptr;
  GsControl* popup = nullptr;
  GsControl* about = nullptr;
};

}  // namespace levora
