#include "YieldingTimer.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace iplug {

namespace {

// Below GTK's redraw (and its resize), above the default idles.
constexpr int kPriority = GDK_PRIORITY_REDRAW + 10;

}  // namespace

void YieldingTimer::Start(int intervalMs, std::function<void()> tick)
{
  Stop();
  mIntervalMs = std::max(1, intervalMs);
  mTick = std::move(tick);
  Arm(mIntervalMs);
}

void YieldingTimer::Stop()
{
  if (mSource) g_source_remove(mSource);
  mSource = 0;
}

void YieldingTimer::Arm(gint64 delayMs)
{
  mSource = g_timeout_add_full(kPriority, guint(delayMs), &YieldingTimer::OnTick, this, nullptr);
}

gboolean YieldingTimer::OnTick(gpointer self)
{
  auto* me = static_cast<YieldingTimer*>(self);
  const gint64 start = g_get_monotonic_time();
  const guint source = me->mSource;
  me->mTick();
  // The tick may have stopped or restarted the timer.
  if (me->mSource != source) return G_SOURCE_REMOVE;
  // At least a millisecond away, so the loop polls and dispatches everything else in between.
  const gint64 spentMs = (g_get_monotonic_time() - start) / 1000;
  me->Arm(std::clamp<gint64>(me->mIntervalMs - spentMs, 1, me->mIntervalMs));
  return G_SOURCE_REMOVE;
}

}  // namespace iplug
