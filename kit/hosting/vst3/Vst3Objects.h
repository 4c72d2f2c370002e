/*
 * Declares the host's own implementations of SDK interfaces, one interface per class. The classes
 * leave addRef and release undefined and so stay abstract; instances are made through MakeCom.
 * ParameterChanges owns a pool of ParamValueQueue objects and Message owns its attribute list, and
 * their getters lend raw pointers without passing on ownership. Between renders the contents are
 * dropped but the memory is kept, by Clear on the containers and Reset on a queue when it is
 * claimed. None of the classes locks, so an object must not be used from two threads at once.
 */
#pragma once
// The data objects a VST3 host hands to plug-ins: a bounded memory stream, attribute lists, messages, parameter
// change queues and an event list. Queues and events have a fixed capacity set on the main thread, so the audio
// thread only resets and fills them.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include "Vst3Com.h"

namespace kvhost::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

class MemoryStream : public IBStream {
public:
  static constexpr int64 kMaxSize = int64(256) << 20;  // refuses writes past this

  MemoryStream() = default;
  // Starts at position 0, so the given bytes are read from the beginning and a write overwrites
  // them.
  explicit MemoryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
  virtual ~MemoryStream() = default;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
  tresult PLUGIN_API tell(int64* pos) override;

  // The whole content, whatever the position; the reference lasts only as long as the stream.
  const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
  std::vector<uint8_t> mBytes;
  // Shared by read and write: whoever wants to read back what was just written must seek to 0
  // first.
  int64 mPos = 0;
};

class AttributeList : public IAttributeList {
public:
  virtual ~AttributeList() = default;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API setInt(AttrID id, int64 value) override;
  tresult PLUGIN_API getInt(AttrID id, int64& value) override;
  tresult PLUGIN_API setFloat(AttrID id, double value) override;
  tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  tresult PLUGIN_API setString(AttrID id, const TChar* string) override;
  tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) override;
  tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
  tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
  using Value = std::variant<int64, double, std::u16string, std::vector<uint8_t>>;
  template <class T>
  const T* Find(AttrID id) const;
  std::map<std::string, Value> mValues;
};

class Message : public IMessage {
public:
  Message();
  virtual ~Message() = default;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  // The pointer leads into mId and goes stale at the next setMessageID.
  FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
  // A null id is stored as empty text, since a std::string cannot be assigned from null.
  void PLUGIN_API setMessageID(FIDString id) override { mId = id ? id : ""; }
  IAttributeList* PLUGIN_API getAttributes() override { return mAttributes.get(); }

private:
  std::string mId;
  IPtr<IAttributeList> mAttributes;
};

class ParamValueQueue : public IParamValueQueue {
public:
  explicit ParamValueQueue(int capacity) { mPoints.reserve(size_t(capacity)); }
  virtual ~ParamValueQueue() = default;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return int32(mPoints.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
  tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

  // Gives the queue to another parameter; clear keeps the reserved capacity, so no memory is
  // allocated.
  void Reset(ParamID id)
  {
    mId = id;
    mPoints.clear();
  }

private:
  struct Point {
    int32 offset;
    ParamValue value;
  };
  ParamID mId = 0;
  std::vector<Point> mPoints;  // never grows past its reserved capacity
};

class ParameterChanges : public IParameterChanges {
public:
  // Room for `maxParams` parameters with `maxPoints` points each.
  ParameterChanges(int maxParams, int maxPoints);
  virtual ~ParameterChanges() = default;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  int32 PLUGIN_API getParameterCount() override { return mUsed; }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;

  // Leaves the queues and their points alone; addParameterData resets a queue when it is claimed
  // again.
  void Clear() { mUsed = 0; }

private:
  std::vector<IPtr<ParamValueQueue>> mQueues;
  // Queues 0 to mUsed - 1 are in use, each with a different id; the rest wait to be claimed.
  int32 mUsed = 0;
};

class EventList : public IEventList {
public:
  explicit EventList(int capacity) { mEvents.reserve(size_t(capacity)); }
  virtual ~EventList() = default;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  int32 PLUGIN_API getEventCount() override { return int32(mEvents.size()); }
  tresult PLUGIN_API getEvent(int32 index, Event& e) override;
  tresult PLUGIN_API addEvent(Event& e) override;

  void Clear() { mEvents.clear(); }

private:
  std::vector<Event> mEvents;  // never grows past its reserved capacity
};

}  // namespace kvhost::vst3
