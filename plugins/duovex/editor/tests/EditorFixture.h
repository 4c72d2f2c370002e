#pragma once
// The plug-in with its editor open offscreen, its settings in a folder of the test's own, and every drawn text
// recorded with its rectangle.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Duovex.h"
#include "MainView.h"
#include "kit/window/OffscreenEditor.h"
#include "tests/support/TempFolder.h"

namespace duovex_test {

namespace ig = iplug::igraphics;

struct DrawnText {
  std::string text;
  ig::IRECT rect;
  ig::IColor colour;
  std::string font;
};

// The program's wrapper, or a plug-in format by name.
struct TestBridge : iplug::IHostBridge {
  explicit TestBridge(const char* format, bool app = false) : format(format), app(app) {}
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override {}
  const char* FormatName() const override { return format; }
  bool IsAppWrapper() const override { return app; }
  const char* format;
  bool app;
};

class EditorFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
  }
  void TearDown() override
  {
    editor.reset();
    plug.reset();
    unsetenv("XDG_CONFIG_HOME");
    kelvara::ui::SetCurrentThemeIndex(0);
  }

  // The plug-in (a host's VST3 build unless a bridge is given) with its editor open and one frame drawn.
  bool Open(TestBridge* bridge = nullptr)
  {
    plug = std::make_unique<KVDuovex>(iplug::InstanceInfo{});
    if (bridge) plug->SetHostBridge(bridge);
    if (rate > 0.0) plug->SetSampleRateAndBlockSize(rate, 512);
    plug->OnReset();
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(*plug, error);
    if (!editor) return false;
    editor->Graphics().SetTextObserver([this](const ig::IText& style, const char* text, const ig::IRECT& rect) {
      texts.push_back({text, rect, style.mFGColor, style.mFont});
    });
    return Render();
  }

  bool Render()
  {
    texts.clear();
    return editor->Render();
  }

  kelvara::ui::MainView& View() { return *dynamic_cast<kelvara::ui::MainView*>(editor->Graphics().GetControl(0)); }
  kelvara::CompareEngine& Engine() { return plug->Engine(); }

  // The texts drawn in the last frame that equal text.
  std::vector<DrawnText> Find(const std::string& text) const
  {
    std::vector<DrawnText> found;
    for (const DrawnText& t : texts)
      if (t.text == text) found.push_back(t);
    return found;
  }
  bool Drawn(const std::string& text) const { return !Find(text).empty(); }

  void Click(float x, float y, ig::IMouseMod mod = ig::IMouseMod(true))
  {
    View().OnMouseDown(x, y, mod);
    View().OnMouseUp(x, y, mod);
  }

  // Runs the audio thread's side for a block of silence, so the player takes the commands posted so far and
  // publishes its state.
  void Block(int frames = 64)
  {
    std::vector<double> in[2], out[2];
    iplug::sample* ins[2];
    iplug::sample* outs[2];
    for (int c = 0; c < 2; ++c) {
      in[c].assign(size_t(frames), 0.0);
      out[c].assign(size_t(frames), 0.0);
      ins[c] = in[c].data();
      outs[c] = out[c].data();
    }
    plug->ProcessBlock(ins, outs, frames);
  }

  double rate = 0.0;  // the plug-in's sample rate when set before Open
  kelvara::test::TempFolder folder{"duovex-editor"};
  std::unique_ptr<KVDuovex> plug;
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
  std::vector<DrawnText> texts;
};

}  // namespace duovex_test
