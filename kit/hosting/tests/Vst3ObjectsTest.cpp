/*
 * Exercises the host's own VST3 objects directly, with no plug-in loaded: the memory stream, the
 * parameter and event lists, the attribute list and the frame's run loop. The tests pin down
 * limits and result codes as much as the normal path, since plug-ins act on both. Within a test
 * the steps build on each other, as cursor, queue contents and timer count carry over from one
 * check to the next.
 */
#include <gtest/gtest.h>

#include "Vst3HostContext.h"
#include "Vst3Objects.h"

namespace {

using namespace kvhost::vst3;

TEST(Vst3MemoryStream, ReadsAndSeeksStayInsideTheData)
{
  auto s = MakeCom<MemoryStream>(std::vector<uint8_t>{1, 2, 3, 4, 5});
  uint8_t buf[8] = {};
  int32 n = -1;
  EXPECT_EQ(s->read(buf, 3, &n), kResultOk);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s->read(buf, 8, &n), kResultOk);  // only two were left: the count says so
  EXPECT_EQ(n, 2);
  // The second read filled the buffer from its start again with 4 and 5.
  EXPECT_EQ(buf[1], 5);
  EXPECT_EQ(s->read(buf, 1, &n), kResultOk);
  EXPECT_EQ(n, 0);
  // Bad arguments are refused even with the cursor at the end, where a valid read succeeds with a
  // count of 0.
  EXPECT_EQ(s->read(buf, -1, &n), kInvalidArgument);
  EXPECT_EQ(s->read(nullptr, 4, &n), kInvalidArgument);

  int64 pos = -1;
  // Two back from the end of five bytes is position 3.
  EXPECT_EQ(s->seek(-2, IBStream::kIBSeekEnd, &pos), kResultOk);
  EXPECT_EQ(pos, 3);
  // Position 5, the end, is the last one allowed for five bytes; 6 lies beyond it.
  EXPECT_EQ(s->seek(6, IBStream::kIBSeekSet, &pos), kInvalidArgument);
  EXPECT_EQ(s->seek(-1, IBStream::kIBSeekSet, &pos), kInvalidArgument);
  // Added to the cursor at 3 this would overflow int64, so the range check has to hold without
  // computing the sum.
  EXPECT_EQ(s->seek(INT64_MAX, IBStream::kIBSeekCur, &pos), kInvalidArgument);
  EXPECT_EQ(s->seek(0, 99, &pos), kInvalidArgument);
  // The refused seeks left the cursor where the last good one put it.
  EXPECT_EQ(s->tell(&pos), kResultOk);
  EXPECT_EQ(pos, 3);

  uint8_t more[4] = {9, 9, 9, 9};
  EXPECT_EQ(s->write(more, 4, &n), kResultOk);  // overwrites two, appends two
  EXPECT_EQ(s->Bytes(), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 9}));
  EXPECT_EQ(s->seek(MemoryStream::kMaxSize, IBStream::kIBSeekSet, &pos), kInvalidArgument);
}

TEST(Vst3ParameterChanges, QueuesKeepOrderAndCapacity)
{
  // Room for two parameters with three points each.
  auto changes = MakeCom<ParameterChanges>(2, 3);
  int32 index = -1;
  IParamValueQueue* gain = changes->addParameterData(7, index);
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(changes->addParameterData(7, index), gain);  // the same parameter shares its queue
  ASSERT_NE(changes->addParameterData(9, index), nullptr);
  EXPECT_EQ(changes->addParameterData(11, index), nullptr);  // full

  int32 point = -1;
  EXPECT_EQ(gain->addPoint(100, 0.5, point), kResultOk);
  EXPECT_EQ(gain->addPoint(10, 0.1, point), kResultOk);
  EXPECT_EQ(point, 0);  // kept in offset order
  EXPECT_EQ(gain->addPoint(100, 0.7, point), kResultOk);  // same offset: replaced
  EXPECT_EQ(gain->getPointCount(), 2);
  // The third and last free point lands between the others, giving offsets 10, 50 and 100.
  EXPECT_EQ(gain->addPoint(50, 0.3, point), kResultOk);
  EXPECT_EQ(gain->addPoint(60, 0.3, point), kOutOfMemory);

  int32 offset = 0;
  ParamValue value = 0.0;
  // Index 2 is offset 100 after sorting, and 0.7 shows that the later value replaced 0.5.
  EXPECT_EQ(gain->getPoint(2, offset, value), kResultOk);
  EXPECT_EQ(offset, 100);
  EXPECT_DOUBLE_EQ(value, 0.7);
  EXPECT_EQ(gain->getPoint(3, offset, value), kInvalidArgument);
  EXPECT_EQ(changes->getParameterData(2), nullptr);

  changes->Clear();
  EXPECT_EQ(changes->getParameterCount(), 0);
  // Parameter 11 was refused while both queues were taken; clearing frees them.
  EXPECT_EQ(changes->addParameterData(11, index)->getPointCount(), 0);  // a reused queue starts empty
}

TEST(Vst3EventList, RefusesEventsPastItsCapacity)
{
  auto list = MakeCom<EventList>(1);
  Event e{};
  e.sampleOffset = 5;
  EXPECT_EQ(list->addEvent(e), kResultOk);
  EXPECT_EQ(list->addEvent(e), kOutOfMemory);
  Event out{};
  EXPECT_EQ(list->getEvent(0, out), kResultOk);
  EXPECT_EQ(out.sampleOffset, 5);
  EXPECT_EQ(list->getEvent(1, out), kInvalidArgument);
}

TEST(Vst3AttributeList, StringsAreTruncatedAndTypesKeptApart)
{
  auto list = MakeCom<AttributeList>();
  const char16_t name[] = u"Lead Vocal";
  list->setString("name", reinterpret_cast<const TChar*>(name));
  // Four characters and the terminator fit. The size passed below is in bytes, not characters.
  TChar small[5];
  EXPECT_EQ(list->getString("name", small, sizeof(small)), kResultOk);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(small)), u"Lead");
  int64 number = 0;
  EXPECT_EQ(list->getInt("name", number), kResultFalse);  // a string is not an int
  EXPECT_EQ(list->getString("missing", small, sizeof(small)), kResultFalse);
  const void* data = nullptr;
  uint32 size = 0;
  EXPECT_EQ(list->setBinary("blob", "abc", 3), kResultOk);
  EXPECT_EQ(list->getBinary("blob", data, size), kResultOk);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(list->setInt(nullptr, 1), kInvalidArgument);
}

// Counts the timers the host side is asked for.
class TimerCountingSide final : public HostSide {
public:
  void RecordEdit(kvhost::HostRecord::Edit::Kind, ParamID, double) override {}
  void RecordRestart(int32) override {}
  // The running count doubles as the timer id, which is enough here because the test has one timer
  // at a time.
  uint32_t AddTimer(uint32_t, std::function<void()>) override { return ++timers; }
  void RemoveTimer(uint32_t) override { --timers; }
  void CheckMainThread(const char*) override {}
  void EditorResized(int, int) override {}
  uint32_t timers = 0;
};

class NoTimer final : public Linux::ITimerHandler {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override { return NoInterface(obj); }
  // The handler lives on the stack, so counting is a no-op and no release can delete it.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onTimer() override {}
};

TEST(Vst3PlugFrame, OffersTheHostApplicationsRunLoop)
{
  TimerCountingSide side;
  // Declared after `side`, so it is destroyed first: its destructor still reaches the side to
  // remove timers.
  auto app = MakeCom<HostApplication>(&side);
  auto frame = MakeCom<PlugFrame>(&side, app.get());
  void* obj = nullptr;
  ASSERT_EQ(frame->queryInterface(Linux::IRunLoop_iid, &obj), kResultOk);
  // The query already added a reference; `owned` adopts it without adding another.
  IPtr<Linux::IRunLoop> runLoop = owned(static_cast<Linux::IRunLoop*>(obj));
  NoTimer timer;
  EXPECT_EQ(runLoop->registerTimer(&timer, 30), kResultOk);
  EXPECT_EQ(side.timers, 1u);
  // This also drops the application's reference to `timer`, which goes out of scope before the
  // application does.
  EXPECT_EQ(runLoop->unregisterTimer(&timer), kResultOk);
  EXPECT_EQ(side.timers, 0u);

  // A frame without a run loop says so.
  auto bare = MakeCom<PlugFrame>(&side);
  // `obj` still holds the earlier pointer, so the null check below shows that a failed query
  // clears it.
  EXPECT_EQ(bare->queryInterface(Linux::IRunLoop_iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
