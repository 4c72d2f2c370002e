#pragma once
// A main-loop timer that always leaves the loop a turn: it runs below GTK's redraw and is armed again only after its
// tick, so a tick that takes longer than the interval cannot keep dialogs from painting or idles from running.
#include <glib.h>

#include <functional>

namespace iplug {

class YieldingTimer {
public:
  YieldingTimer() = default;
  ~YieldingTimer() { Stop(); }
  YieldingTimer(const YieldingTimer&) = delete;
  YieldingTimer& operator=(const YieldingTimer&) = delete;

  void Start(int intervalMs, std::function<void()> tick);
  void Stop();
  bool Running() const { return mSource != 0; }

private:
  static gboolean OnTick(gpointer self);
  void Arm(gint64 delayMs);

  guint mSource = 0;
  int mIntervalMs = 1;
  std::function<void()> mTick;
};

}  // namespace iplug
