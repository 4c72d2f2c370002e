// Glimra's settings texts: remote.cfg and the module layout text (as presets and the state keep it). What parses
// must write back to a text that parses to the same thing.
#include <cstdint>
#include <string>
#include <string_view>

#include "ModuleLayout.h"
#include "SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const RemoteCfg cfg = ParseRemoteCfg(text);
  if (cfg.port < 1024 || cfg.port > 65000) __builtin_trap();
  const RemoteCfg back = ParseRemoteCfg(FormatRemoteCfg(cfg));
  if (back.enabled != cfg.enabled || back.port != cfg.port) __builtin_trap();

  ModuleLayout layout;
  if (ModuleLayout::Parse(text, layout)) {
    const std::string written = ModuleLayout::ToText(layout);
    ModuleLayout again = ModuleLayout::Empty();
    if (!ModuleLayout::Parse(written, again)) __builtin_trap();
    if (LayoutNode::CountModules(again.root) != LayoutNode::CountModules(layout.root)) __builtin_trap();
    if (again.maximised != layout.maximised) __builtin_trap();
  }
  return 0;
}
