/*
 * Wraps a JUCE processor in CLAP's C callbacks: tables of captureless lambdas find the instance
 * through plugin_data and forward to its methods. Audio is copied from input to output, then
 * processed in place on the output channels. State passes through a memory block both ways, and a
 * change the processor reports travels by an atomic flag and a callback request to the host's main
 * thread. The editor sits in a frame inside the host's X11 window; changes to it run under JUCE's
 * message thread rules, and sizes are converted between pixels and host units. Size, show and
 * parent calls fail until guiCreate has made the frame.
 */
#include "JuceClapPlugin.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "editor/DisplayConnection.h"

#include "MessageBridge.h"
#include "kit/clap/ClapAbiExtras.h"

namespace kelvara::clapjuce {

namespace {

namespace abi = iplug::clapabi;

constexpr clap_id kInputPort = 0, kOutputPort = 1;

// Runs fn directly on the message thread; on another thread it first takes the message manager's
// lock and then runs fn on the caller's own thread. Either way fn has finished on return, so
// callers may capture locals by reference.
template <typename Fn>
void OnMessageThread(Fn&& fn)
{
  if (juce::MessageManager::getInstance()->isThisTheMessageThread()) {
    fn();
  } else {
    const juce::MessageManagerLock lock;
    fn();
  }
}

// ---- audio-ports: one stereo pair that may be processed in place ----------------------------------------------
const clap_plugin_audio_ports_t kAudioPorts = {
    [](const clap_plugin_t*, bool) -> uint32_t { return 1; },
    [](const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
      if (index != 0 || !info) return false;
      info->id = isInput ? kInputPort : kOutputPort;
      std::snprintf(info->name, sizeof(info->name), "%s", isInput ? "Input" : "Output");
      // The 64-bit flag is honoured in process(), which takes the double path when both sides
      // carry data64.
      info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
      info->channel_count = 2;
      info->port_type = CLAP_PORT_STEREO;
      // Each port names the other as its partner, so the host may pass the same buffers for both;
      // PassThrough then has nothing to copy.
      info->in_place_pair = isInput ? kOutputPort : kInputPort;
      return true;
    },
};

const clap_plugin_state_t kState = {
    [](const clap_plugin_t* p, const clap_ostream_t* s) { return JuceClapPlugin::from(p).saveState(s); },
    [](const clap_plugin_t* p, const clap_istream_t* s) { return JuceClapPlugin::from(p).loadState(s); },
};

const abi::PluginTrackInfo kTrackInfo = {
    [](const clap_plugin_t* p) { JuceClapPlugin::from(p).readTrackInfo(); },
};

// The instance is ignored: the descriptors belong to the JUCE event loop that all instances share,
// and the bridge dispatches by descriptor alone.
const abi::PluginPosixFdSupport kFdSupport = {
    [](const clap_plugin_t*, int fd, uint32_t) { MessageBridge::onFd(fd); },
};

// Only an embedded X11 window is offered: floating windows and other APIs are turned down, a
// transient parent is refused and a suggested title is ignored.
const clap_plugin_gui_t kGui = {
    [](const clap_plugin_t*, const char* api, bool floating) {
      return !floating && api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
    },
    [](const clap_plugin_t*, const char** api, bool* floating) {
      *api = CLAP_WINDOW_API_X11;
      *floating = false;
      return true;
    },
    [](const clap_plugin_t* p, const char* api, bool floating) {
      return !floating && api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && JuceClapPlugin::from(p).guiCreate();
    },
    [](const clap_plugin_t* p) { JuceClapPlugin::from(p).guiDestroy(); },
    [](const clap_plugin_t* p, double scale) { return JuceClapPlugin::from(p).guiSetScale(scale); },
    [](const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return JuceClapPlugin::from(p).guiGetSize(w, h); },
    [](const clap_plugin_t* p) { return JuceClapPlugin::from(p).guiCanResize(); },
    [](const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
      hints->can_resize_horizontally = hints->can_resize_vertically = true;
      hints->preserve_aspect_ratio = false;
      hints->aspect_ratio_width = hints->aspect_ratio_height = 0;
      return true;
    },
    [](const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return JuceClapPlugin::from(p).guiAdjustSize(w, h); },
    [](const clap_plugin_t* p, uint32_t w, uint32_t h) { return JuceClapPlugin::from(p).guiSetSize(w, h); },
    [](const clap_plugin_t* p, const clap_window_t* window) { return JuceClapPlugin::from(p).guiSetParent(window); },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* p) { return JuceClapPlugin::from(p).guiShow(true); },
    [](const clap_plugin_t* p) { return JuceClapPlugin::from(p).guiShow(false); },
};

// Gives the processor its input inside the output buffers, as processBlock works in place. With
// one input and two output channels, channel 0 is copied and channel 1 is silenced. pick selects
// data32 or data64 to match Sample.
template <typename Sample>
void PassThrough(const clap_process_t* process, Sample** (*pick)(const clap_audio_buffer_t&),
                 juce::AudioProcessor& processor)
{
  const clap_audio_buffer_t& in = process->audio_inputs[0];
  const clap_audio_buffer_t& out = process->audio_outputs[0];
  const int frames = static_cast<int>(process->frames_count);
  Sample** src = pick(in);
  Sample** dst = pick(out);
  const uint32_t channels = std::min(in.channel_count, out.channel_count);
  // A host processing in place passes equal pointers, and memcpy must not be given overlapping
  // memory.
  for (uint32_t c = 0; c < channels; ++c)
    if (src[c] != dst[c]) std::memcpy(dst[c], src[c], sizeof(Sample) * static_cast<size_t>(frames));
  // Outputs without an input would otherwise hand the processor whatever the host left in them.
  for (uint32_t c = channels; c < out.channel_count; ++c) std::memset(dst[c], 0, sizeof(Sample) * static_cast<size_t>(frames));
  // References the host's channels: no allocation for a stereo buffer.
  juce::AudioBuffer<Sample> buffer(dst, static_cast<int>(out.channel_count), frames);
  juce::MidiBuffer midi;
  processor.processBlock(buffer, midi);
}

}  // namespace

// What the host's window holds: JUCE ignores a scale on a component of the desktop, so the editor sits scaled in
// this frame, which follows the editor's size and, when the host sizes the window, sizes the editor to fill it.
class EditorFrame final : public juce::Component {
public:
  // The frame only refers to the editor, so the owner must destroy the frame first.
  explicit EditorFrame(juce::AudioProcessorEditor& e) : editor(e)
  {
    setOpaque(true);
    addAndMakeVisible(editor);
    editor.setTopLeftPosition(0, 0);
    fitToEditor();
  }

  void setScale(double scale)
  {
    if (scale == current) return;
    current = scale;
    editor.setScaleFactor(static_cast<float>(scale));
    fitToEditor();
    // What the new scale asked to be painted was cut to the window's old size, which a larger scale outgrows.
    repaint();
  }
  double scale() const { return current; }

  // Once per window, on the message thread after the first picture: the host has sized its window by then.
  std::function<void()> afterFirstPicture;

  void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
  void paintOverChildren(juce::Graphics&) override
  {
    if (!afterFirstPicture) return;
    // Reached once the editor has been painted. The call is posted because it may rescale the
    // frame, which does not belong inside a paint. The exchange empties the member, so further
    // paints post nothing, and the SafePointer drops the call if the frame is gone by then.
    juce::MessageManager::callAsync(
        [self = juce::Component::SafePointer<EditorFrame>(this), call = std::exchange(afterFirstPicture, nullptr)] {
          if (self) call();
        });
  }
  void resized() override
  {
    // fitToEditor sets the frame's size itself; without this check its result would be pushed back
    // into the editor, with rounding.
    if (fitting) return;
    const juce::ScopedValueSetter<bool> sizing(sizingEditor, true);
    // Converts the frame's size to the editor's unscaled units: a frame of 600 by 450 at scale 1.5
    // gives an editor of 400 by 300.
    editor.setBounds(editor.getLocalArea(this, getLocalBounds()).withPosition(0, 0));
  }
  void childBoundsChanged(juce::Component*) override
  {
    // An editor that resizes itself takes the frame along; a change that came from resized() must
    // not, or the two would drive each other.
    if (!sizingEditor) fitToEditor();
  }

private:
  void fitToEditor()
  {
    const juce::ScopedValueSetter<bool> setting(fitting, true);
    // The reverse of resized(): an editor of 400 by 300 at scale 1.5 makes a frame of 600 by 450.
    const juce::Rectangle<int> scaled = getLocalArea(&editor, editor.getLocalBounds());
    setSize(scaled.getWidth(), scaled.getHeight());
  }

  juce::AudioProcessorEditor& editor;
  double current = 1.0;
  bool fitting = false, sizingEditor = false;
};

JuceClapPlugin::JuceClapPlugin(const clap_host_t* h, std::unique_ptr<juce::AudioProcessor> p, StateCheck check)
    : host(h), processor(std::move(p)), acceptsState(check)
{
  plugin.desc = &descriptor();
  // from() casts this pointer back in the callbacks, so it must hold exactly a JuceClapPlugin
  // pointer.
  plugin.plugin_data = this;
  plugin.init = [](const clap_plugin_t* p) { return from(p).init(); };
  plugin.destroy = [](const clap_plugin_t* p) { delete &from(p); };
  plugin.activate = [](const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) {
    return from(p).activate(rate, maxFrames);
  };
  plugin.deactivate = [](const clap_plugin_t* p) { from(p).deactivate(); };
  plugin.start_processing = [](const clap_plugin_t*) { return true; };
  plugin.stop_processing = [](const clap_plugin_t*) {};
  plugin.reset = [](const clap_plugin_t* p) { from(p).processor->reset(); };
  plugin.process = [](const clap_plugin_t* p, const clap_process_t* process) { return from(p).process(process); };
  plugin.get_extension = [](const clap_plugin_t* p, const char* id) { return from(p).extension(id); };
  plugin.on_main_thread = [](const clap_plugin_t* p) { from(p).onMainThread(); };
  processor->addListener(this);
}

JuceClapPlugin::~JuceClapPlugin()
{
  // The editor works on the processor and has to go first.
  guiDestroy();
  // From here on no state change can reach this half-destroyed object or ask the host for a
  // callback.
  processor->removeListener(this);
  OnMessageThread([this] { processor.reset(); });
  // Comes after the steps that need the message thread, because the last host to detach stops
  // JUCE's own one. An instance that was never initialised did not attach and skips this.
  if (attached) MessageBridge::detach(host);
}

bool JuceClapPlugin::init()
{
  // Attaching settles which thread is the message thread, so it precedes the calls into the
  // processor.
  MessageBridge::attach(host);
  attached = true;
  // Stereo in and out; the rate and block size are provisional until activate() brings the host's.
  processor->setPlayConfigDetails(2, 2, 44100.0, 512);
  readTrackInfo();
  return true;
}

bool JuceClapPlugin::activate(double sampleRate, uint32_t maxFrames)
{
  // Set before prepareToPlay, so that a processor asking for its own sample rate or block size in
  // there already gets the new values.
  processor->setRateAndBufferSizeDetails(sampleRate, static_cast<int>(maxFrames));
  processor->prepareToPlay(sampleRate, static_cast<int>(maxFrames));
  return true;
}

void JuceClapPlugin::deactivate() { processor->releaseResources(); }

clap_process_status JuceClapPlugin::process(const clap_process_t* process)
{
  if (!process || process->audio_inputs_count < 1 || process->audio_outputs_count < 1) return CLAP_PROCESS_CONTINUE;
  const clap_audio_buffer_t& out = process->audio_outputs[0];
  // A sample width is used only if both sides supply it; double wins when both widths are there.
  if (out.data64 && process->audio_inputs[0].data64)
    PassThrough<double>(process, [](const clap_audio_buffer_t& b) { return b.data64; }, *processor);
  else if (out.data32 && process->audio_inputs[0].data32)
    PassThrough<float>(process, [](const clap_audio_buffer_t& b) { return b.data32; }, *processor);
  return CLAP_PROCESS_CONTINUE;
}

const void* JuceClapPlugin::extension(const char* id) const
{
  if (!id) return nullptr;
  if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &kAudioPorts;
  if (!std::strcmp(id, CLAP_EXT_STATE)) return &kState;
  // The final and the draft id lead to the same table, so a host that knows just one of them still
  // finds it.
  if (!std::strcmp(id, abi::kExtTrackInfo) || !std::strcmp(id, abi::kExtTrackInfoDraft)) return &kTrackInfo;
  if (!std::strcmp(id, abi::kExtPosixFdSupport)) return &kFdSupport;
  if (!std::strcmp(id, CLAP_EXT_GUI) && processor->hasEditor()) return &kGui;
  return nullptr;
}

// The processor may report a state change from any thread; the host hears of it on its main thread.
void JuceClapPlugin::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
  // Other changes JUCE reports here, such as latency or parameter info, do not alter the saved
  // state.
  if (!details.nonParameterStateChanged) return;
  // Set before the request, so the callback cannot run and find the flag still clear.
  dirty = true;
  host->request_callback(host);
}

void JuceClapPlugin::onMainThread()
{
  // Reads and clears in one step: several changes before the callback become one mark_dirty, while
  // a change arriving after it sets the flag again and is not lost.
  if (!dirty.exchange(false)) return;
  const auto* state = static_cast<const clap_host_state_t*>(host->get_extension(host, CLAP_EXT_STATE));
  if (state && state->mark_dirty) state->mark_dirty(host);
}

bool JuceClapPlugin::saveState(const clap_ostream_t* stream)
{
  juce::MemoryBlock block;
  processor->getStateInformation(block);
  const auto* p = static_cast<const uint8_t*>(block.getData());
  size_t left = block.getSize();
  // A stream may take less than it is offered: of 10000 bytes a first write may accept 4096,
  // leaving 5904 for the next round. Zero or a negative result ends the save as failed, which also
  // rules out an endless loop.
  while (left > 0) {
    const int64_t written = stream->write(stream, p, left);
    if (written <= 0) return false;
    p += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool JuceClapPlugin::loadState(const clap_istream_t* stream)
{
  juce::MemoryBlock block;
  uint8_t chunk[4096];
  for (;;) {
    // A negative count is an error, zero is the end of the stream, and anything else is a piece of
    // up to 4096 bytes.
    const int64_t n = stream->read(stream, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) break;
    // Tested before appending, so the block never grows past the limit; exactly 64 MiB still
    // passes. The limit also keeps the size within int for setStateInformation.
    if (block.getSize() + static_cast<size_t>(n) > kMaxStateBytes) return false;
    block.append(chunk, static_cast<size_t>(n));
  }
  // A state the processor refuses is reported to the host as refused; the instance keeps what it had.
  if (block.getSize() == 0 || !acceptsState(block.getData(), block.getSize())) return false;
  processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
  return true;
}

void JuceClapPlugin::readTrackInfo()
{
  const auto* info = static_cast<const abi::HostTrackInfo*>(host->get_extension(host, abi::kExtTrackInfo));
  if (!info) info = static_cast<const abi::HostTrackInfo*>(host->get_extension(host, abi::kExtTrackInfoDraft));
  abi::TrackInfo track{};
  // Without track info the processor keeps the properties it has.
  if (!info || !info->get || !info->get(host, &track)) return;
  juce::AudioProcessor::TrackProperties properties;
  if (track.flags & abi::kTrackInfoHasName) {
    // Forces an end into the fixed array, so fromUTF8 cannot read beyond it.
    track.name[sizeof(track.name) - 1] = 0;
    properties.name = juce::String::fromUTF8(track.name);
  }
  if (track.flags & abi::kTrackInfoHasColor)
    properties.colour = juce::Colour(track.color.red, track.color.green, track.color.blue, track.color.alpha);
  processor->updateTrackProperties(properties);
}

bool JuceClapPlugin::guiCreate()
{
  OnMessageThread([this] {
    // A repeated create keeps the editor that is already open.
    if (editor) return;
    editor.reset(processor->createEditorIfNeeded());
    if (!editor) return;
    editor->setOpaque(true);
    // The scale chosen next is the host's if it named one, else the factor measured by
    // followHostUnits, else the desktop's.
    frame = std::make_unique<EditorFrame>(*editor);
    // A host found to count in units of k pixels keeps doing so for the next editor.
    frame->setScale(hostScale > 0.0 ? hostScale.load() : hostPixels > 1.0 ? hostPixels.load() : x11::desktopScale());
  });
  return editor != nullptr;
}

void JuceClapPlugin::guiDestroy()
{
  if (!editor) return;
  const x11::EditorRemoval removal;
  OnMessageThread([this] {
    // Makes the processor forget its active editor, otherwise createEditorIfNeeded would later
    // return the deleted one. The frame then goes before the editor it refers to.
    processor->editorBeingDeleted(editor.get());
    frame.reset();
    editor.reset();
  });
}

bool JuceClapPlugin::guiSetScale(double scale)
{
  // NaN, infinity and anything outside 0.25 to 8 are refused, and the current scale stays.
  if (!std::isfinite(scale) || scale < 0.25 || scale > 8.0) return false;
  hostScale = scale;
  // A named scale replaces a measured one: the host's sizes count as pixels again. With no frame
  // yet, guiCreate picks the scale up.
  hostPixels = 1.0;
  if (frame) OnMessageThread([&] { frame->setScale(scale); });
  return true;
}

// A host that names no scale and shows the editor in a window k times the size it was told (a Qt host scaled by
// QT_SCALE_FACTOR or by the desktop's dpi sizes a CLAP editor's window in its logical pixels) counts in units of k
// pixels: k becomes the editor's scale, and the host's sizes are read and answered in those units.
void JuceClapPlugin::followHostUnits()
{
  int parentWidth = 0, parentHeight = 0;
  // A scale the host named always wins over measuring.
  if (hostScale > 0.0 || !frame || !x11::windowSize(parentWindow, parentWidth, parentHeight)) return;
  const int width = frame->getWidth(), height = frame->getHeight();
  if (parentWidth <= width || parentHeight <= height) return;
  // A frame of 400 by 300 in a window of 600 by 450 gives k = 1.5, and the height agrees at 450. A
  // window of 600 by 500 misses by 50 pixels and is taken as having room to spare.
  const double k = double(parentWidth) / width;
  // Both sides grown by the same factor, to the pixel: a host working in larger units, not a window with room to spare.
  if (k < 1.2 || k > kMaxHostPixels || std::abs(parentHeight - std::lround(height * k)) > 1) return;
  // Must be set before the toHost calls below, which divide by it.
  hostPixels = k;
  frame->setScale(k);
  // Say the editor is 400 by 300 and began at desktop scale 2, so the host was told 800 by 600 and
  // made a window of 1200 by 900. With k = 1.5 the frame becomes 600 by 450 pixels, which is 400
  // by 300 units, and the host is asked to resize to that.
  const uint32_t unitsWidth = toHost(frame->getWidth()), unitsHeight = toHost(frame->getHeight());
  if (unitsWidth == uint32_t(width) && unitsHeight == uint32_t(height)) return;  // what the host believes already
  const auto* gui = static_cast<const clap_host_gui_t*>(host->get_extension(host, CLAP_EXT_GUI));
  if (gui && gui->request_resize) gui->request_resize(host, unitsWidth, unitsHeight);
}

uint32_t JuceClapPlugin::toHost(int pixels) const
{
  // Never returns 0. Rounding means a round trip can shift by a pixel: at 1.5 pixels per unit, 301
  // pixels become 201 units, which fromHost turns into 302 pixels.
  return static_cast<uint32_t>(std::max(1L, std::lround(pixels / hostPixels.load())));
}

int JuceClapPlugin::fromHost(uint32_t units) const { return static_cast<int>(std::lround(units * hostPixels.load())); }

bool JuceClapPlugin::guiGetSize(uint32_t* width, uint32_t* height)
{
  if (!frame) return false;
  *width = toHost(frame->getWidth());
  *height = toHost(frame->getHeight());
  return true;
}

bool JuceClapPlugin::guiCanResize() { return editor && editor->isResizable(); }

bool JuceClapPlugin::guiAdjustSize(uint32_t* width, uint32_t* height)
{
  if (!frame) return false;
  // Without a constrainer the host's proposal is accepted unchanged.
  if (auto* c = editor->getConstrainer()) {
    const double s = frame->scale();
    const auto limit = [&](uint32_t size, int lowest, int highest) {
      // The constrainer counts in unscaled editor units, hence the factor s. Rounding inwards
      // keeps the result within its limits: a minimum of 401 at scale 1.5 is 601.5 and becomes 602
      // pixels.
      const double pixels = juce::jlimit(std::ceil(lowest * s), std::floor(highest * s), double(fromHost(size)));
      return toHost(static_cast<int>(pixels));
    };
    *width = limit(*width, c->getMinimumWidth(), c->getMaximumWidth());
    *height = limit(*height, c->getMinimumHeight(), c->getMaximumHeight());
  }
  return true;
}

bool JuceClapPlugin::guiSetSize(uint32_t width, uint32_t height)
{
  if (!frame) return false;
  // The frame's resized() passes the new size on to the editor.
  OnMessageThread([&] { frame->setSize(fromHost(width), fromHost(height)); });
  return true;
}

bool JuceClapPlugin::guiSetParent(const clap_window_t* window)
{
  if (!frame || !window) return false;
  OnMessageThread([&] {
    // Kept for followHostUnits, which measures this window later.
    parentWindow = window->x11;
    // Set before the frame goes on the desktop, so that its first paint already finds it.
    // Capturing this is sound because the posted call is dropped once the frame is gone, and
    // guiDestroy removes the frame before the instance goes.
    frame->afterFirstPicture = [this] { followHostUnits(); };
    // Style flags of 0 ask for no title bar or border; the second argument makes the host's window
    // the parent.
    frame->addToDesktop(0, reinterpret_cast<void*>(static_cast<juce::pointer_sized_int>(window->x11)));
    frame->setVisible(true);
  });
  return true;
}

bool JuceClapPlugin::guiShow(bool visible)
{
  if (!frame) return false;
  // Hiding keeps the editor and frame alive, so showing it again needs no rebuild and keeps size
  // and scale.
  OnMessageThread([&] { frame->setVisible(visible); });
  return true;
}

}  // namespace kelvara::clapjuce
