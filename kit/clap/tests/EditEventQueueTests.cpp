// The gesture queue between the main thread and process(): order kept, nothing lost or torn across threads.
#include <gtest/gtest.h>

#include <thread>

#include "kit/clap/EditEventQueue.h"

namespace {

using iplug::EditEvent;

TEST(EditEventQueue, RefusesWhenFullAndKeepsOrder)
{
  iplug::EditEventQueue<4> queue;
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(queue.Push({EditEvent::Kind::Value, i, double(i)}));
  // All four slots are taken, so this fifth push must return false and leave the stored events
  // alone: id 9 must not turn up in the pops below.
  EXPECT_FALSE(queue.Push({EditEvent::Kind::End, 9, 0.0}));
  EditEvent event;
  ASSERT_TRUE(queue.Peek(event));
  EXPECT_EQ(event.paramId, 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(queue.Pop(event));
    EXPECT_EQ(event.paramId, i);
  }
  EXPECT_FALSE(queue.Pop(event));
  EXPECT_FALSE(queue.Peek(event));
}

TEST(EditEventQueue, OneProducerOneConsumerAcrossThreads)
{
  constexpr uint32_t kCount = 200000;
  iplug::EditEventQueue<64> queue;
  std::thread producer([&] {
    // The counter moves on only after a successful push, so a full queue means a retry of the same
    // id, not a gap.
    for (uint32_t i = 0; i < kCount;)
      if (queue.Push({EditEvent::Kind::Value, i, double(i) * 0.5})) ++i;
  });
  uint32_t expected = 0;
  EditEvent event;
  while (expected < kCount) {
    if (!queue.Pop(event)) continue;
    ASSERT_EQ(event.paramId, expected);
    // The value is derived from the id, 1.5 for id 3, so halves of two different events fail here.
    ASSERT_EQ(event.plainValue, double(expected) * 0.5);
    ++expected;
  }
  producer.join();
}

}  // namespace
