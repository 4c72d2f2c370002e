#pragma once
// A plug-in instance with its own editor rendered offscreen, a settings folder of its own and a clock the test
// drives; events are sent in editor units as a window would send them.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AnalyzerView.h"
#include "ColourSettings.h"
#include "SpectrumAnalyzer.h"
#include "kit/core/tests/TestDoubles.h"
#include "kit/window/OffscreenEditor.h"

namespace glimra::test {

class EditorFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/glimra-view-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    // The shared per-user records live for the process: every test starts from none.
    UserPresets().clear();
    ColourSettingsInstance() = ColourSettings();
    plug = std::make_unique<SpectrumAnalyzer>(iplug::InstanceInfo{});
    plug->SetHostBridge(&host);
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->OnReset();
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(*plug, error);
    ASSERT_TRUE(editor) << error;
    G().SetClock([this] { return clock; });
  }
  void TearDown() override
  {
    editor.reset();
    plug.reset();
    std::filesystem::remove_all(root);
  }

  iplug::igraphics::IGraphics& G() { return editor->Graphics(); }
  AnalyzerView& View() { return *dynamic_cast<AnalyzerView*>(G().GetControl(0)); }
  const ViewState& S() { return View().State(); }
  void Render() { ASSERT_TRUE(editor->Render(true)); }
  std::array<uint8_t, 4> At(float x, float y) { return editor->PixelAtUnits(x, y); }
  // A press and release with the pointer first moved there, as a window delivers a click.
  void Click(float x, float y)
  {
    G().OnMouseOver(x, y, {});
    G().OnMouseDown(x, y, iplug::igraphics::IMouseMod(true));
    G().OnMouseUp(x, y, iplug::igraphics::IMouseMod(true));
  }
  void Drag(float x0, float y0, float x1, float y1)
  {
    G().OnMouseOver(x0, y0, {});
    G().OnMouseDown(x0, y0, iplug::igraphics::IMouseMod(true));
    G().OnMouseDrag(x1, y1, x1 - x0, y1 - y0, iplug::igraphics::IMouseMod(true));
    G().OnMouseUp(x1, y1, iplug::igraphics::IMouseMod(true));
  }
  // Types into the open text entry and presses Return.
  void Type(const std::string& text)
  {
    for (char c : text) {
      const char one[2] = {c, 0};
      G().OnKeyDown(0, 0, iplug::igraphics::IKeyPress(one, iplug::igraphics::kVK_NONE));
    }
    G().OnKeyDown(0, 0, iplug::igraphics::IKeyPress("", iplug::igraphics::kVK_RETURN));
  }
  std::string LayoutText() { return ModuleLayout::ToText(plug->CopyLayout()); }
  void SetLayout(const std::string& text)
  {
    ModuleLayout l = ModuleLayout::Empty();
    ASSERT_TRUE(ModuleLayout::Parse(text, l)) << text;
    plug->SetLayout(l);
  }
  double Param(int i) { return plug->GetParam(i)->Value(); }
  ViewLayout Layout()
  {
    View().SyncFromPlugin();
    return BuildLayout(S());
  }

  // Plays `seconds` of a 1 kHz sine of peak `amplitude`, or of white noise of that peak (seeded), the right
  // channel times `right`, and waits for the worker to have analysed it.
  void Play(double seconds, double amplitude, double right, bool noise = false)
  {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    plug->SetChannelConnections(2, 2);
    std::vector<double> l(512), r(512), o0(512), o1(512);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {o0.data(), o1.data()};
    const int blocks = int(seconds * 48000 / 512);
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < 512; ++i) {
        l[size_t(i)] = amplitude * (noise ? white(rng) : std::sin(2 * kPi * 1000 * double(played + i) / 48000));
        r[size_t(i)] = right * l[size_t(i)];
      }
      played += 512;
      plug->ProcessBlock(in, out, 512);
      // The ring holds about 1.4 s: the worker keeps up before more is handed over.
      if (b % 32 == 31) WaitForWorker();
    }
    WaitForWorker();
  }
  // The worker is a real thread: a generous deadline rather than a fixed pause.
  void WaitForWorker()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const double wanted = double(played) / 48000 - 0.1;
    while (plug->Analysis().Pending() > 0 || plug->Analysis().CopySnapshot().measuredSeconds < wanted) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the analysis did not catch up";
      std::this_thread::yield();
    }
  }

  static constexpr double kPi = 3.14159265358979323846;
  std::string root;
  double clock = 100.0;
  int64_t played = 0;
  iplug::test::RecordingHost host;
  std::unique_ptr<SpectrumAnalyzer> plug;
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
};

inline bool Near(std::array<uint8_t, 4> p, int r, int g, int b, int tolerance = 3)
{
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

}  // namespace glimra::test
