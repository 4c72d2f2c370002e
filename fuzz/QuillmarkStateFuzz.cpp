// KV Quillmark's state as a host hands it back, through both deliverables' code: the VST3 component (JUCE's VST3
// wrapper behind the module's factory, which checks the bytes) and the CLAP adapter. The first byte picks how many
// bytes each read of the host's stream gives (0: all it can); the rest is the stream, given to both. A state that is
// taken must save again and restore to the same notes and names.
#include <clap/entry.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "QuillmarkProcessor.h"
#include "vst3/WrapperState.h"

extern "C" const clap_plugin_entry_t clap_entry;
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace {

using namespace Steinberg;

// The bytes as a host's stream that hands out at most `piece` bytes per read and can be read again from the start.
class PieceStream final : public IBStream {
public:
  PieceStream(const uint8_t* data, size_t size, size_t piece) : mData(data), mSize(size), mPiece(piece) {}
  explicit PieceStream(size_t piece) : mPiece(piece) {}

  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    const size_t n = numBytes > 0 ? std::min({size_t(numBytes), mPiece, mSize - mAt}) : 0;
    if (n > 0) std::memcpy(buffer, mData + mAt, n);
    mAt += n;
    if (numBytesRead) *numBytesRead = int32(n);
    return n == size_t(std::max(numBytes, 0)) ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    const auto* p = static_cast<const uint8_t*>(buffer);
    if (numBytes > 0) mWritten.insert(mWritten.end(), p, p + numBytes);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    if (mode != kIBSeekSet || pos < 0 || size_t(pos) > mSize) return kResultFalse;
    mAt = size_t(pos);
    if (result) *result = pos;
    return kResultOk;
  }
  tresult PLUGIN_API tell(int64* pos) override
  {
    if (pos) *pos = int64(mAt);
    return kResultOk;
  }
  const std::vector<uint8_t>& Written() const { return mWritten; }

private:
  const uint8_t* mData = nullptr;
  size_t mSize = 0;
  size_t mPiece;
  size_t mAt = 0;
  std::vector<uint8_t> mWritten;
};

Vst::IComponent& Component()
{
  static Vst::IComponent* component = [] {
    IPluginFactory* factory = GetPluginFactory();
    for (int32 i = 0; i < factory->countClasses(); ++i) {
      PClassInfo info{};
      void* made = nullptr;
      if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
          factory->createInstance(info.cid, Vst::IComponent::iid, &made) == kResultOk)
        return static_cast<Vst::IComponent*>(made);
    }
    __builtin_trap();
  }();
  return *component;
}

const clap_host_t kHost{CLAP_VERSION_INIT, nullptr, "fuzz", "", "", "1",
                        [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                        [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};

// The adapter's state calls need no message thread, so the instance is not initialised: the VST3 wrapper's thread
// is the process's only message thread.
const clap_plugin_t& ClapPlugin()
{
  static const clap_plugin_t* plugin = [] {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    return factory->create_plugin(factory, &kHost, factory->get_plugin_descriptor(factory, 0)->id);
  }();
  return *plugin;
}

const clap_plugin_state_t& ClapState()
{
  return *static_cast<const clap_plugin_state_t*>(ClapPlugin().get_extension(&ClapPlugin(), CLAP_EXT_STATE));
}

// The notes tree of a saved state, without what the VST3 wrapper puts after it.
juce::ValueTree Notes(const std::vector<uint8_t>& saved, bool vst3)
{
  std::vector<uint8_t> bytes = saved;
  if (vst3) {
    const auto checked = kelvara::vst3::checkedWrapperState(saved.data(), saved.size());
    Check(checked.has_value());
    bytes = *checked;
  }
  const auto tree = kelvara::QuillmarkProcessor::readState(bytes.data(), bytes.size());
  Check(tree.has_value());
  return *tree;
}

void CheckSameNotes(const juce::ValueTree& a, const juce::ValueTree& b)
{
  for (const char* key : {"note", "trackName", "projectId"}) Check(a[key].toString() == b[key].toString());
}

std::vector<uint8_t> SaveVst3()
{
  PieceStream out(SIZE_MAX);
  Check(Component().getState(&out) == kResultOk);
  return out.Written();
}

std::vector<uint8_t> SaveClap()
{
  std::vector<uint8_t> bytes;
  const clap_ostream_t out{&bytes, [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                             const auto* p = static_cast<const uint8_t*>(buffer);
                             static_cast<std::vector<uint8_t>*>(s->ctx)->insert(
                                 static_cast<std::vector<uint8_t>*>(s->ctx)->end(), p, p + size);
                             return int64_t(size);
                           }};
  Check(ClapState().save(&ClapPlugin(), &out));
  return bytes;
}

bool LoadClap(const uint8_t* data, size_t size, size_t piece)
{
  PieceStream stream(data, size, piece);
  const clap_istream_t in{&stream, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                            int32 got = 0;
                            static_cast<PieceStream*>(s->ctx)->read(buffer, int32(std::min<uint64_t>(size, 1 << 20)),
                                                                    &got);
                            return got;
                          }};
  return ClapState().load(&ClapPlugin(), &in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > 4 * 1024 * 1024) return 0;
  const size_t piece = data[0] == 0 ? SIZE_MAX : size_t(data[0]);
  {
    const std::vector<uint8_t> before = SaveVst3();
    PieceStream stream(data + 1, size - 1, piece);
    if (Component().setState(&stream) == kResultOk) {
      const std::vector<uint8_t> saved = SaveVst3();
      PieceStream again(saved.data(), saved.size(), SIZE_MAX);
      Check(Component().setState(&again) == kResultOk);
      CheckSameNotes(Notes(saved, true), Notes(SaveVst3(), true));
    } else {
      CheckSameNotes(Notes(before, true), Notes(SaveVst3(), true));  // refused: the instance keeps what it had
    }
  }
  if (LoadClap(data + 1, size - 1, piece)) {
    const std::vector<uint8_t> saved = SaveClap();
    Check(LoadClap(saved.data(), saved.size(), SIZE_MAX));
    CheckSameNotes(Notes(saved, false), Notes(SaveClap(), false));
  }
  return 0;
}
