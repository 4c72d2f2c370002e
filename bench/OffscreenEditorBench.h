#pragma once
// A product's editor offscreen for a benchmark, or none after the benchmark was told why it is skipped.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kit/window/OffscreenEditor.h"

namespace kv_bench {

inline std::unique_ptr<iplug::window::OffscreenEditor> OpenEditorOrSkip(iplug::Plugin& plugin, benchmark::State& state)
{
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(plugin, error);
  if (!editor) state.SkipWithError(("no offscreen GL: " + error).c_str());
  return editor;
}

}  // namespace kv_bench
