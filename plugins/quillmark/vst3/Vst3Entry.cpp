// KV Quillmark.vst3's entry point: JUCE's VST3 wrapper, with a factory around JUCE's that makes a component whose
// state restore checks the bytes before the wrapper reads them (vst3/WrapperState).
#define GetPluginFactory juceGetPluginFactory
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory

#include <algorithm>
#include <atomic>
#include <vector>

#include "WrapperState.h"

namespace kelvara::vst3 {

namespace {

using namespace Steinberg;

// The host's stream, read from its start up to its end or the size limit. Hosts may hand out a state in pieces and
// answer a short read with kResultFalse; the wrapper would read such a stream over its own first bytes.
bool ReadWhole(IBStream* stream, std::vector<uint8_t>& out)
{
  if (stream->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk) return false;
  uint8_t chunk[65536];
  for (;;) {
    int32 got = 0;
    const tresult result = stream->read(chunk, static_cast<int32>(sizeof chunk), &got);
    if (got <= 0) break;
    if (out.size() + static_cast<size_t>(got) > kMaxStateBytes) return false;
    out.insert(out.end(), chunk, chunk + got);
    if (result != kResultOk) break;
  }
  return !out.empty();
}

class CheckedStateComponent final : public juce::JuceVST3Component {
public:
  using JuceVST3Component::JuceVST3Component;

  // A damaged state is refused whole, before the wrapper reads any of it: the instance keeps what it had.
  tresult PLUGIN_API setState(IBStream* state) override
  {
    if (state == nullptr) return kInvalidArgument;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(state, bytes)) return kResultFalse;
    const std::optional<std::vector<uint8_t>> checked = checkedWrapperState(bytes.data(), bytes.size());
    if (!checked) return kResultFalse;
    MemoryStream stream(const_cast<uint8_t*>(checked->data()), static_cast<TSize>(checked->size()));
    return JuceVST3Component::setState(&stream);
  }
};

// JUCE's factory with its classes and infos; only the component is made here.
class CheckedStateFactory final : public IPluginFactory3 {
public:
  explicit CheckedStateFactory(IPluginFactory* made) { made->queryInterface(IPluginFactory3::iid, (void**) &inner); made->release(); }
  ~CheckedStateFactory()
  {
    if (inner) inner->release();
  }

  static CheckedStateFactory* current;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = static_cast<IPluginFactory3*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refCount; }
  uint32 PLUGIN_API release() override
  {
    const uint32 left = --refCount;
    if (left == 0) {
      if (current == this) current = nullptr;
      delete this;
    }
    return left;
  }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override { return inner->getFactoryInfo(info); }
  int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override { return inner->getClassInfo(index, info); }
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override { return inner->getClassInfo2(index, info); }
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
  {
    return inner->getClassInfoUnicode(index, info);
  }
  tresult PLUGIN_API setHostContext(FUnknown* context) override
  {
    host.loadFrom(context);
    return inner->setHostContext(context);
  }

  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
  {
    if (cid == nullptr || iid == nullptr || obj == nullptr) return kInvalidArgument;
    if (!FUnknownPrivate::iidEqual(cid, juce::JuceVST3Component::iid)) return inner->createInstance(cid, iid, obj);
    *obj = nullptr;
    // What the wrapper's own factory holds while it makes an instance.
    juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    auto* component = new CheckedStateComponent(host.get());
    const tresult result = component->queryInterface(iid, obj);
    component->release();
    return result == kResultOk ? kResultOk : kNoInterface;
  }

private:
  std::atomic<uint32> refCount{1};
  IPluginFactory3* inner = nullptr;
  juce::VSTComSmartPtr<Vst::IHostApplication> host;
};

CheckedStateFactory* CheckedStateFactory::current = nullptr;

}  // namespace

}  // namespace kelvara::vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  using kelvara::vst3::CheckedStateFactory;
  if (CheckedStateFactory::current == nullptr)
    CheckedStateFactory::current = new CheckedStateFactory(juceGetPluginFactory());
  else
    CheckedStateFactory::current->addRef();
  return CheckedStateFactory::current;
}
