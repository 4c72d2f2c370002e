#pragma once
// Reference counting and interface queries for the host's own VST3 objects, without the SDK's compiled sources:
// interfaces are matched by the `<Name>_iid` constants the headers declare.
#include <atomic>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>

namespace kvhost::vst3 {

using Steinberg::FUnknown;
using Steinberg::IPtr;
using Steinberg::TUID;
using Steinberg::tresult;

inline bool SameIid(const TUID a, const TUID b) { return Steinberg::FUnknownPrivate::iidEqual(a, b); }

// A concrete COM object: `new Com<T>(...)` starts with one reference, which IPtr adopts through Steinberg::owned.
template <class T>
class Com final : public T {
public:
  using T::T;
  Steinberg::uint32 PLUGIN_API addRef() override { return Steinberg::uint32(++mRefs); }
  Steinberg::uint32 PLUGIN_API release() override
  {
    const int remaining = --mRefs;
    if (remaining == 0) delete this;
    return Steinberg::uint32(remaining);
  }

private:
  std::atomic<int> mRefs{1};
};

template <class T, class... Args>
IPtr<T> MakeCom(Args&&... args)
{
  return Steinberg::owned(static_cast<T*>(new Com<T>(std::forward<Args>(args)...)));
}

// Hands out `self` as interface I.
template <class I, class T>
tresult Give(T* self, void** obj)
{
  self->addRef();
  *obj = static_cast<I*>(self);
  return Steinberg::kResultOk;
}

inline tresult NoInterface(void** obj)
{
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

// Asks a plug-in object for interface I; null when it has none.
template <class I>
IPtr<I> Query(FUnknown* object, const TUID iid)
{
  void* out = nullptr;
  if (object && object->queryInterface(iid, &out) == Steinberg::kResultOk && out)
    return Steinberg::owned(static_cast<I*>(out));
  return nullptr;
}

}  // namespace kvhost::vst3
