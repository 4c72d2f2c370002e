/*
 * Gives graphics tests a fixture that opens an offscreen editor, and controls that either log what
 * reaches them or run a drawing callback. A test passes Open a layout that attaches its controls,
 * then renders and reads pixels or the logged events. The fixture holds one editor at a time, and
 * both Open's result and G() refer to it, so Open has to come before G().
 */
#pragma once
// A test-only editor: an offscreen IGraphics whose layout attaches whatever the test asks for, and a control that
// records the events it receives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"

namespace iplug::igraphics::test {

struct RecordedEvent {
  std::string kind;
  float x = 0.f, y = 0.f, dX = 0.f, dY = 0.f, d = 0.f;
  IMouseMod mod;
  // The key code for "keydown", but the valIdx argument for "text" and "menu".
  int vk = 0;
  std::string text;
};

// Fills its rectangle with one colour and records every event.
class ProbeControl : public IControl {
public:
  ProbeControl(const IRECT& r, const IColor& color, int paramIdx = kNoParameter) : IControl(r, paramIdx), mColor(color) {}

  void Draw(IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    nvgBeginPath(vg);
    nvgRect(vg, GetRECT().L, GetRECT().T, GetRECT().W(), GetRECT().H());
    nvgFillColor(vg, ToNVGColor(mColor));
    nvgFill(vg);
    ++draws;
  }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override { Record("down", x, y, mod); }
  void OnMouseUp(float x, float y, const IMouseMod& mod) override { Record("up", x, y, mod); }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override
  {
    // Filled by position, so the order of RecordedEvent's fields matters here and in the other
    // brace lists.
    RecordedEvent e{"drag", x, y, dX, dY, 0.f, mod};
    events.push_back(e);
  }
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { Record("dbl", x, y, mod); }
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override
  {
    RecordedEvent e{"wheel", x, y, 0.f, 0.f, d, mod};
    events.push_back(e);
  }
  bool OnKeyDown(float x, float y, const IKeyPress& key) override
  {
    RecordedEvent e{"keydown", x, y};
    e.vk = key.VK;
    events.push_back(e);
    // Shift alone is reported as handled, though each key is logged first.
    return key.VK == kVK_SHIFT;
  }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    IControl::OnMouseOver(x, y, mod);
    Record("over", x, y, mod);
  }
  void OnMouseOut() override
  {
    IControl::OnMouseOut();
    events.push_back({"out"});
  }
  void OnTextEntryCompletion(const char* text, int valIdx) override
  {
    RecordedEvent e{"text"};
    e.text = text;
    e.vk = valIdx;
    events.push_back(e);
  }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override
  {
    chosenMenu = menu;
    // -2 marks a call with a null menu, distinct from the initial -1.
    chosenIdx = menu ? menu->GetChosenItemIdx() : -2;
    RecordedEvent e{"menu"};
    e.vk = valIdx;
    events.push_back(e);
  }

  std::vector<std::string> Kinds() const
  {
    std::vector<std::string> kinds;
    for (const auto& e : events) kinds.push_back(e.kind);
    return kinds;
  }

  IColor mColor;
  std::vector<RecordedEvent> events;
  int draws = 0;
  IPopupMenu* chosenMenu = nullptr;
  int chosenIdx = -1;

private:
  void Record(const char* kind, float x, float y, const IMouseMod& mod)
  {
    RecordedEvent e{kind, x, y};
    e.mod = mod;
    events.push_back(e);
  }
};

// Draws whatever the test hands it.
class LambdaControl : public IControl {
public:
  // The callback is kept and run at each Draw, so whatever it captures by reference must outlive
  // the control.
  LambdaControl(const IRECT& r, std::function<void(IGraphics&)> draw) : IControl(r), mDraw(std::move(draw)) {}
  void Draw(IGraphics& g) override { mDraw(g); }

private:
  std::function<void(IGraphics&)> mDraw;
};

class EditorTest : public ::testing::Test {
protected:
  // The final 1 replaces a value already in the environment. A fixture with its own SetUp has to
  // call this one to keep that.
  void SetUp() override { setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1); }

  // Opens a width x height editor at scale whose layout runs `layout`.
  window::OffscreenEditor& Open(int width, int height, float scale, std::function<void(IGraphics*)> layout,
                                Plugin* plugin = nullptr)
  {
    auto graphics = std::make_unique<IGraphics>(plugin, width, height, 30, scale);
    graphics->SetLayoutFunc(std::move(layout));
    std::string error;
    // The assignment destroys the previous editor, so references from an earlier Open or G() are
    // dead afterwards.
    editor = window::OffscreenEditor::Open(std::move(graphics), error);
    if (!editor) ADD_FAILURE() << error;
    return *editor;
  }

  IGraphics& G() { return editor->Graphics(); }

  // Every channel within tolerance.
  static ::testing::AssertionResult Near(const std::array<uint8_t, 4>& px, int r, int g, int b, int tol = 1)
  {
    // Alpha, px[3], is not compared. With the default tol of 1, an expected red of 250 accepts 249
    // to 251.
    if (std::abs(px[0] - r) <= tol && std::abs(px[1] - g) <= tol && std::abs(px[2] - b) <= tol)
      return ::testing::AssertionSuccess();
    // int() makes the bytes print as numbers rather than characters.
    return ::testing::AssertionFailure() << "pixel " << int(px[0]) << "," << int(px[1]) << "," << int(px[2])
                                         << " expected " << r << "," << g << "," << b;
  }

  std::unique_ptr<window::OffscreenEditor> editor;
};

}  // namespace iplug::igraphics::test
