#pragma once
// A plug-in instance with its editor rendered offscreen: as an insert, or bound to a generated kit on the
// in-memory document host and showing one of its clips.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "Brakkor.h"
#include "EditorControl.h"
#include "ViewModelFixture.h"
#include "kit/core/tests/TestDoubles.h"
#include "kit/window/OffscreenEditor.h"

namespace brakkor::test {

struct EditorInstance {
  EditorInstance()
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    plug.SetHostBridge(&host);
    plug.SetSampleRateAndBlockSize(48000.0, 512);
    plug.OnReset();
  }
  // Binds the instance to a generated kit and shows track `shown` (as if picked in the editor's track list).
  void BindKit(size_t shown)
  {
    auto tracks = GeneratedKit();
    document.emplace(BrakkorFactory());
    document->AddTracks(tracks);
    Doc().WaitForAnalyses();
    ASSERT_NE(plug.BindToAraDocument(&document->Controller(), kvara::kEditorViewRole, kvara::kEditorViewRole), nullptr);
    ASSERT_NE(plug.ResolveEditorTarget(), nullptr);
    plug.GetViewModel().SelectTrackRow(-1);
    plug.GetViewModel().manualTarget = Track(shown);
    ASSERT_NE(plug.ResolveEditorTarget(), nullptr);
    ASSERT_EQ(plug.GetViewModel().target, Track(shown));
  }
  bool Open(std::string& error)
  {
    editor = iplug::window::OffscreenEditor::Open(plug, error);
    return editor != nullptr;
  }
  // The text of the entry the editor opened, as the kit hands it over when it commits.
  void Type(const char* text)
  {
    G().OnKeyDown(0, 0, iplug::igraphics::IKeyPress("", iplug::igraphics::kVK_ESCAPE));
    Control().OnTextEntryCompletion(text, 0);
  }
  BrakkorDocumentController& Doc() { return static_cast<BrakkorDocumentController&>(document->Controller()); }
  BrakkorAudioSource* Track(size_t i) { return static_cast<BrakkorAudioSource*>(document->Track(i).source); }
  DrumGroup* Group(size_t t) { return Track(t)->group.load(); }
  ViewModel& Vm() { return plug.GetViewModel(); }
  iplug::igraphics::IGraphics& G() { return editor->Graphics(); }
  EditorControl& Control() { return *dynamic_cast<EditorControl*>(G().GetControl(0)); }
  std::array<uint8_t, 4> At(float x, float y) { return editor->PixelAtUnits(x, y); }
  int Count(float x, float y, float w, float h, const std::function<bool(std::array<uint8_t, 4>)>& test)
  {
    return editor->CountPixelsInUnits(x, y, w, h, test);
  }

  iplug::test::RecordingHost host;
  std::optional<kvara::testhost::DocumentHost> document;
  Brakkor plug{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
};

inline bool Near(std::array<uint8_t, 4> p, int r, int g, int b, int tolerance = 3)
{
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

}  // namespace brakkor::test
