#pragma once
// A hosted plug-in's own editor in a top-level window of its own, owned by Versamo's editor window so it stays above
// it. The close box only hides the window; its owner removes closed windows on the next idle tick, which closes the
// editor. UI thread only.
#include <memory>
#include <string>

#include "hosting/HostedPlugin.h"

namespace pc {

class PluginWindow {
public:
  virtual ~PluginWindow() = default;
  // Shows the window again (also after its close box hid it) and raises it.
  virtual void BringToFront() = 0;
  virtual bool IsClosed() const = 0;
  // Every idle tick: the window's own events and the sizes the editor asked for since the last tick.
  virtual void OnIdle() = 0;

  // Null when there is no plug-in, it has no editor, or the window or the editor cannot be opened. parent: the
  // native window of Versamo's editor, 0 when it is closed.
  static std::unique_ptr<PluginWindow> Create(std::shared_ptr<HostedPlugin> plugin, const std::string& title,
                                              unsigned long parent);
};

}  // namespace pc
