// KV Quillmark.vst3's entry point: JUCE's VST3 wrapper, with a factory around JUCE's that makes a component whose
// state restore checks the bytes before the wrapper reads them (vst3/WrapperState), and a controller whose editor
// view hands the wrapper a frame of its own.
#define GetPluginFactory juceGetPluginFactory
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory

#include <algorithm>
#include <atomic>
#include <vector>

#include "WrapperState.h"
#include "editor/DisplayConnection.h"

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

// The wrapper's editor view asks its frame for the host's run loop as it is attached and as it is removed, and
// releases neither reference: every editor left the host's run loop with two references it never gets back. This
// view stands between the host and the wrapper's view and gives the wrapper a frame of its own, which lives as long
// as this view and answers for the host's run loop; the host's references are taken and released here.
class OwnFrameView final : public IPlugView, public IPlugViewContentScaleSupport {
public:
  explicit OwnFrameView(IPlugView* view) : inner(view) { ownFrame.outer = this; }
  ~OwnFrameView()
  {
    const kelvara::x11::EditorRemoval removal;  // a host may release the view without removing it first
    inner->setFrame(nullptr);
    inner = nullptr;
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IPlugView::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = static_cast<IPlugView*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid) && scaling()) {
      addRef();
      *obj = static_cast<IPlugViewContentScaleSupport*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refCount; }
  uint32 PLUGIN_API release() override
  {
    const uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
  }

  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override { return inner->isPlatformTypeSupported(type); }
  tresult PLUGIN_API attached(void* parent, FIDString type) override { return inner->attached(parent, type); }
  tresult PLUGIN_API removed() override
  {
    const kelvara::x11::EditorRemoval removal(kelvara::x11::EditorRemoval::Close::Later);
    return inner->removed();
  }
  tresult PLUGIN_API onWheel(float distance) override { return inner->onWheel(distance); }
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override
  {
    return inner->onKeyDown(key, keyCode, modifiers);
  }
  tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override
  {
    return inner->onKeyUp(key, keyCode, modifiers);
  }
  tresult PLUGIN_API getSize(ViewRect* size) override { return inner->getSize(size); }
  tresult PLUGIN_API onSize(ViewRect* newSize) override { return inner->onSize(newSize); }
  tresult PLUGIN_API onFocus(TBool state) override { return inner->onFocus(state); }
  tresult PLUGIN_API canResize() override { return inner->canResize(); }
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override { return inner->checkSizeConstraint(rect); }
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override
  {
    auto* scale = scaling();
    return scale ? scale->setContentScaleFactor(factor) : kNotImplemented;
  }

  // A host that names a scale does so through setContentScaleFactor, which overrides this; one that names none
  // gets the editor at the desktop's scale. Before any frame exists, so no resize reaches the host yet: the view
  // takes its new size itself, and its window opens at it.
  void startAtDesktopScale()
  {
    const double desktop = kelvara::x11::desktopScale();
    auto* scale = scaling();
    if (!scale || desktop == 1.0 || scale->setContentScaleFactor(static_cast<ScaleFactor>(desktop)) != kResultTrue)
      return;
    ViewRect size;
    if (inner->getSize(&size) == kResultTrue) inner->onSize(&size);
  }

  tresult PLUGIN_API setFrame(IPlugFrame* frame) override
  {
    ownFrame.host = frame;
    ownFrame.hostRunLoop = nullptr;
    void* loop = nullptr;
    if (frame && frame->queryInterface(Linux::IRunLoop::iid, &loop) == kResultOk && loop)
      ownFrame.hostRunLoop = owned(static_cast<Linux::IRunLoop*>(loop));
    return inner->setFrame(frame ? &ownFrame : nullptr);
  }

private:
  // Owned by the view: the references the wrapper takes and keeps cost nothing.
  struct Frame final : public IPlugFrame, public Linux::IRunLoop {
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
      if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
      }
      if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) && hostRunLoop) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
      }
      *obj = nullptr;
      return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // The host resizes the view it knows.
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect* newSize) override
    {
      return host ? host->resizeView(outer, newSize) : kResultFalse;
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
      return hostRunLoop ? hostRunLoop->registerEventHandler(handler, fd) : kResultFalse;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
      return hostRunLoop ? hostRunLoop->unregisterEventHandler(handler) : kResultFalse;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
      return hostRunLoop ? hostRunLoop->registerTimer(handler, milliseconds) : kResultFalse;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
      return hostRunLoop ? hostRunLoop->unregisterTimer(handler) : kResultFalse;
    }

    OwnFrameView* outer = nullptr;
    IPlugFrame* host = nullptr;  // set and cleared by the host through setFrame
    IPtr<Linux::IRunLoop> hostRunLoop;
  };

  IPlugViewContentScaleSupport* scaling()
  {
    if (!scaleChecked) {
      void* obj = nullptr;
      if (inner->queryInterface(IPlugViewContentScaleSupport::iid, &obj) == kResultOk && obj) {
        scale = static_cast<IPlugViewContentScaleSupport*>(obj);
        scale->release();  // the same object as inner, which this view holds
      }
      scaleChecked = true;
    }
    return scale;
  }

  std::atomic<uint32> refCount{1};
  Frame ownFrame;
  IPtr<IPlugView> inner;  // released before ownFrame: the wrapper's view may use its frame until it goes
  IPlugViewContentScaleSupport* scale = nullptr;
  bool scaleChecked = false;
};

class OwnFrameController final : public juce::JuceVST3EditController {
public:
  using JuceVST3EditController::JuceVST3EditController;

  IPlugView* PLUGIN_API createView(const char* name) override
  {
    IPlugView* view = JuceVST3EditController::createView(name);
    if (view == nullptr) return nullptr;
    auto* outer = new OwnFrameView(view);
    view->release();
    outer->startAtDesktopScale();
    return outer;
  }
};

// JUCE's factory with its classes and infos; only the component and the controller are made here.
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
    const bool component = FUnknownPrivate::iidEqual(cid, juce::JuceVST3Component::iid);
    if (!component && !FUnknownPrivate::iidEqual(cid, juce::JuceVST3EditController::iid))
      return inner->createInstance(cid, iid, obj);
    *obj = nullptr;
    // What the wrapper's own factory holds while it makes an instance.
    juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    FUnknown* made = component ? static_cast<FUnknown*>(static_cast<Vst::IAudioProcessor*>(new CheckedStateComponent(host.get())))
                               : static_cast<FUnknown*>(static_cast<Vst::IEditController*>(new OwnFrameController(host.get())));
    const tresult result = made->queryInterface(iid, obj);
    made->release();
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
