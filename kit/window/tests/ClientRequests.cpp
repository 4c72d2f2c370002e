#include "ClientRequests.h"

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <chrono>

namespace kvtest {

ClientRequests::ClientRequests(unsigned long client)
{
  mControl = XOpenDisplay(nullptr);
  mData = XOpenDisplay(nullptr);
  int major = 0, minor = 0;
  if (!mControl || !mData || !XRecordQueryVersion(mControl, &major, &minor)) return;
  mMarker = XCreatePixmap(mControl, DefaultRootWindow(mControl), 1, 1, unsigned(DefaultDepth(mControl, 0)));
  const unsigned long base = XRecordIdBaseMask(mControl);  // the bits of an id that tell its client
  mClientBase = client & base;
  mControlBase = mMarker & base;

  XRecordRange* range = XRecordAllocRange();
  if (!range) return;
  range->core_requests.first = 1;
  range->core_requests.last = 127;
  range->ext_requests.ext_major.first = 128;
  range->ext_requests.ext_major.last = 255;
  range->ext_requests.ext_minor.first = 0;
  range->ext_requests.ext_minor.last = 0xffff;
  XRecordClientSpec clients[2] = {client, mMarker};
  mContext = XRecordCreateContext(mControl, 0, clients, 2, &range, 1);
  XFree(range);
  XSync(mControl, False);
  const XRecordInterceptProc intercept = [](XPointer self, XRecordInterceptData* recorded) {
    auto& me = *reinterpret_cast<ClientRequests*>(self);
    if (recorded->category == XRecordStartOfData) me.mStarted = true;
    if (recorded->category == XRecordFromClient && recorded->data) {
      if (recorded->id_base == me.mControlBase) me.mMarkerSeen = true;  // it sends nothing but markers
      else if (recorded->id_base == me.mClientBase) ++me.mCount;
    }
    XRecordFreeData(recorded);
  };
  if (mContext && !XRecordEnableContextAsync(mData, mContext, intercept, reinterpret_cast<XPointer>(this))) {
    XRecordFreeContext(mControl, mContext);
    mContext = 0;
  }
  // The recording starts once the server says so; a marker sent before that would never come back.
  if (mContext && !WaitFor(mStarted)) {
    XRecordDisableContext(mControl, mContext);
    XRecordFreeContext(mControl, mContext);
    mContext = 0;
  }
}

ClientRequests::~ClientRequests()
{
  if (mContext) {
    XRecordDisableContext(mControl, mContext);
    XSync(mControl, False);
    XRecordFreeContext(mControl, mContext);
  }
  if (mMarker) XFreePixmap(mControl, mMarker);
  if (mData) XCloseDisplay(mData);
  if (mControl) XCloseDisplay(mControl);
}

int ClientRequests::Take()
{
  if (!mContext) return -1;
  // A request with a reply: the server sends what it recorded along with its answers, and a request that makes
  // no answer may wait in its buffer.
  mMarkerSeen = false;
  XSync(mControl, False);
  const bool seen = WaitFor(mMarkerSeen);
  const int count = mCount;
  mCount = 0;
  return seen ? count : -1;
}

bool ClientRequests::WaitFor(const bool& flag)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  XRecordProcessReplies(mData);
  while (!flag && std::chrono::steady_clock::now() < deadline) {
    pollfd p{ConnectionNumber(mData), POLLIN, 0};
    poll(&p, 1, 50);
    XRecordProcessReplies(mData);
  }
  return flag;
}

}  // namespace kvtest
