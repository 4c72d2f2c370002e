/*
 * Implements the objects through which host and plug-in exchange state bytes, typed attributes,
 * messages, automation points and events. Bad arguments, full containers and absent values are
 * reported through result codes or null pointers. The byte stream and the attribute map allocate
 * as they grow, while the point queues and the event list fill storage reserved at construction
 * and refuse what does not fit. A parameter change goes through addParameterData, which finds or
 * claims a queue, and then addPoint on that queue; the reader walks the same queues by index.
 */
#include "Vst3Objects.h"

#include <algorithm>
#include <cstring>

namespace kvhost::vst3 {

// ---- MemoryStream --------------------------------------------------------------------------------------------------

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IBStream_iid)) return Give<IBStream>(this, obj);
  return NoInterface(obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytesRead) *numBytesRead = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
  // With 10 bytes stored and the position at 8, a request for 4 finds 2 available: two bytes are
  // copied, the position becomes 10, and the next read reports 0.
  const int64 available = std::max<int64>(int64(mBytes.size()) - mPos, 0);
  const int32 n = int32(std::min<int64>(numBytes, available));
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, size_t(n));
  mPos += n;
  if (numBytesRead) *numBytesRead = n;
  // A short read at the end is still a success, as plug-ins that read in pieces until fewer bytes come expect.
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytesWritten) *numBytesWritten = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
  // Checked in 64 bits before anything changes, so a refused write leaves both the data and the
  // position as they were.
  if (mPos + numBytes > kMaxSize) return kOutOfMemory;
  // Grows only when the write runs past the end: 4 bytes at position 2 of 10 overwrite in place
  // and the size stays 10, while at position 8 it becomes 12.
  if (size_t(mPos + numBytes) > mBytes.size()) mBytes.resize(size_t(mPos + numBytes));
  if (numBytes > 0) std::memcpy(mBytes.data() + mPos, buffer, size_t(numBytes));
  mPos += numBytes;
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 base = 0;
  switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = mPos; break;
    case kIBSeekEnd: base = int64(mBytes.size()); break;
    default: return kInvalidArgument;
  }
  // Only positions inside the data or right at its end.
  if ((pos > 0 && base > int64(mBytes.size()) - pos) || base + pos < 0) return kInvalidArgument;
  // A refused seek returns before this, so mPos stays put and never leaves the range 0 to
  // mBytes.size(). On 10 bytes, kIBSeekEnd with -4 gives 6, and with 1 it is refused.
  mPos = base + pos;
  if (result) *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (!pos) return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

// ---- AttributeList -------------------------------------------------------------------------------------------------

tresult PLUGIN_API AttributeList::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IAttributeList_iid)) return Give<IAttributeList>(this, obj);
  return NoInterface(obj);
}

// Compares the text of the id, not its address, and returns null when the entry is absent or holds
// another type: a value stored by setInt is not found by getFloat. The pointer leads into mValues.
template <class T>
const T* AttributeList::Find(AttrID id) const
{
  if (!id) return nullptr;
  const auto it = mValues.find(id);
  return it == mValues.end() ? nullptr : std::get_if<T>(&it->second);
}

tresult PLUGIN_API AttributeList::setInt(AttrID id, int64 value)
{
  if (!id) return kInvalidArgument;
  mValues[id] = value;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getInt(AttrID id, int64& value)
{
  const int64* v = Find<int64>(id);
  if (!v) return kResultFalse;
  value = *v;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setFloat(AttrID id, double value)
{
  if (!id) return kInvalidArgument;
  mValues[id] = value;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getFloat(AttrID id, double& value)
{
  const double* v = Find<double>(id);
  if (!v) return kResultFalse;
  value = *v;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setString(AttrID id, const TChar* string)
{
  if (!id || !string) return kInvalidArgument;
  mValues[id] = std::u16string(reinterpret_cast<const char16_t*>(string));
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
  const std::u16string* v = Find<std::u16string>(id);
  if (!v || !string) return kResultFalse;
  // The size is in bytes: a buffer of 8 holds 4 units, so "Hello" comes back as "Hel" plus the
  // terminator.
  const size_t units = sizeInBytes / sizeof(TChar);
  if (units == 0) return kResultFalse;
  const size_t n = std::min(v->size(), units - 1);  // truncated, always terminated
  std::memcpy(string, v->data(), n * sizeof(TChar));
  string[n] = 0;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
  if (!id || (!data && sizeInBytes > 0)) return kInvalidArgument;
  const auto* bytes = static_cast<const uint8_t*>(data);
  mValues[id] = std::vector<uint8_t>(bytes, bytes + sizeInBytes);
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
  const std::vector<uint8_t>* v = Find<std::vector<uint8_t>>(id);
  if (!v) return kResultFalse;
  // Lends the stored bytes instead of copying them; the caller must not free them, and setting the
  // same id again makes the pointer stale.
  data = v->data();
  sizeInBytes = uint32(v->size());
  return kResultOk;
}

// ---- Message -------------------------------------------------------------------------------------------------------

Message::Message() : mAttributes(MakeCom<AttributeList>()) {}

tresult PLUGIN_API Message::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IMessage_iid)) return Give<IMessage>(this, obj);
  return NoInterface(obj);
}

// ---- Parameter changes ---------------------------------------------------------------------------------------------

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IParamValueQueue_iid)) return Give<IParamValueQueue>(this, obj);
  return NoInterface(obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= int32(mPoints.size())) return kInvalidArgument;
  sampleOffset = mPoints[size_t(index)].offset;
  value = mPoints[size_t(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  // Points stay ordered by offset; a second point at the same offset replaces the first.
  auto it = std::lower_bound(mPoints.begin(), mPoints.end(), sampleOffset,
                             [](const Point& p, int32 offset) { return p.offset < offset; });
  if (it != mPoints.end() && it->offset == sampleOffset) {
    it->value = value;
    index = int32(it - mPoints.begin());
    return kResultOk;
  }
  // Inserting into a full vector would reallocate, which the audio thread must avoid, so a new
  // offset is refused here. Replacing a point, as above, still works when the queue is full.
  if (mPoints.size() == mPoints.capacity()) return kOutOfMemory;
  it = mPoints.insert(it, {sampleOffset, value});
  // Points after the insertion move up by one, so an index given out earlier can go stale: adding
  // 32 to offsets 0 and 64 returns 1 and moves 64 to index 2.
  index = int32(it - mPoints.begin());
  return kResultOk;
}

ParameterChanges::ParameterChanges(int maxParams, int maxPoints)
{
  for (int i = 0; i < maxParams; ++i) mQueues.push_back(MakeCom<ParamValueQueue>(maxPoints));
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IParameterChanges_iid)) return Give<IParameterChanges>(this, obj);
  return NoInterface(obj);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  return index >= 0 && index < mUsed ? mQueues[size_t(index)].get() : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  for (int32 i = 0; i < mUsed; ++i) {
    if (mQueues[size_t(i)]->getParameterId() == id) {
      index = i;
      return mQueues[size_t(i)].get();
    }
  }
  // With each queue taken, null tells the caller that the change has no place, and index keeps its
  // old value.
  if (mUsed == int32(mQueues.size())) return nullptr;
  index = mUsed++;
  // A queue claimed from the pool still holds the points of its last use until this Reset.
  mQueues[size_t(index)]->Reset(id);
  return mQueues[size_t(index)].get();
}

// ---- EventList -----------------------------------------------------------------------------------------------------

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IEventList_iid)) return Give<IEventList>(this, obj);
  return NoInterface(obj);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
  if (index < 0 || index >= int32(mEvents.size())) return kInvalidArgument;
  e = mEvents[size_t(index)];
  return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e)
{
  // The same limit as in the point queues: a full list refuses the event, so the vector never
  // reallocates.
  if (mEvents.size() == mEvents.capacity()) return kOutOfMemory;
  mEvents.push_back(e);
  return kResultOk;
}

}  // namespace kvhost::vst3
