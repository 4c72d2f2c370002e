/*
 * Renders plug-in tracks and an optional bus block by block, from a spec to a SessionResult. For a
 * spec within range the constructor loads and activates the instances, Render cuts the signal into
 * blocks, and Finish ends the streams and gathers outputs, states and records. Processing runs on
 * one audio thread: RunJob posts a job and waits until it is done, so the two threads take turns
 * with the slots and these need no lock of their own. An instance's failure stays in its slot's
 * error and silences that instance while the others go on.
 */
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "HostError.h"
#include "PluginLoader.h"
#include "platform/ThreadName.h"

namespace kvhost {
namespace {

constexpr int kMaxChannels = 64;
// At 48000 Hz this allows 480000 samples; Prepare refuses an instance that reports more.
constexpr double kMaxLatencySeconds = 10.0;
constexpr char kStateMagic[4] = {'K', 'V', 'S', 'S'};
constexpr uint32_t kStateVersion = 1;

// Low byte first whatever the machine's own order: 0x00000201 becomes 01 02 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Needs pos <= in.size(), or the unsigned subtraction would wrap. Too short an input returns false
// and leaves pos and v as they were.
bool GetU32(const std::vector<uint8_t>& in, size_t& pos, uint32_t& v)
{
  if (in.size() - pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(in[pos + size_t(i)]) << (8 * i);
  pos += 4;
  return true;
}

// The stored length is compared with the bytes that remain, not added to pos first, so a huge
// length in a damaged blob fails before anything is allocated.
bool GetBytes(const std::vector<uint8_t>& in, size_t& pos, std::vector<uint8_t>& bytes)
{
  uint32_t size = 0;
  if (!GetU32(in, pos, size) || in.size() - pos < size) return false;
  bytes.assign(in.begin() + std::ptrdiff_t(pos), in.begin() + std::ptrdiff_t(pos + size));
  pos += size;
  return true;
}

}  // namespace

bool SessionResult::ok() const
{
  if (!error.empty() || (bus && !bus->ok())) return false;
  return std::all_of(tracks.begin(), tracks.end(), [](const TrackResult& t) { return t.ok(); });
}

std::string SessionResult::Errors() const
{
  std::string text = error.empty() ? "" : "session: " + error + "\n";
  for (const TrackResult& t : tracks)
    if (!t.ok()) text += t.name + ": " + t.error + "\n";
  if (bus && !bus->ok()) text += bus->name + ": " + bus->error + "\n";
  return text;
}

// One instance of the session: a track or the bus, with its block buffers.
struct Slot {
  std::string name;
  std::string error;
  std::unique_ptr<HostedPlugin> plugin;
  AudioBuffer input;
  int source = -1;  // a track whose output is this one's input
  std::vector<HostedPlugin::NativeChange> changes;  // absolute frames, sorted
  // First entry of changes not yet delivered: ProcessSlot moves it on, and Between inserts new
  // edits at this place.
  size_t nextChange = 0;
  std::vector<HostedPlugin::NativeChange> blockChanges;  // capacity for all of them: the audio thread never grows it
  // Prepare fills only the pair of the chosen precision; the other pair and its pointer arrays
  // stay empty.
  std::vector<std::vector<float>> in32, out32;
  std::vector<std::vector<double>> in64, out64;
  std::vector<float*> in32Ptrs, out32Ptrs;
  std::vector<double*> in64Ptrs, out64Ptrs;
  AudioBuffer output;
  int latency = 0;
  // Stays true after a failed block, so that Job::End still ends that stream.
  bool streaming = false;
  bool failed = false;  // set on the audio thread, turned into a text on the main thread

  // Tests failed as well as error, because the audio thread sets failed before RunJob has written
  // the text.
  bool Live() const { return plugin && error.empty() && !failed; }
};

struct Session::Impl {
  enum class Job { Begin, Block, End, Quit };

  SessionSpec spec;
  std::string error;
  std::vector<Slot> slots;  // the tracks, then the bus when there is one
  bool hasBus = false;
  // Frames finished so far, which is also the absolute first frame of the next block. It runs on
  // while the transport is stopped or jumps.
  int64_t rendered = 0;
  // Changed on the main thread between jobs only, since the audio thread reads it through a
  // pointer during a block.
  TransportState transport;
  std::vector<TransportEvent> events;  // sorted by frame
  size_t nextEvent = 0;
  bool started = false, finished = false;
  std::chrono::steady_clock::time_point startTime;

  // The audio thread and its hand-over: the main thread posts one job and waits for it.
  std::thread audio;
  // Guards job, blockFrames and pending; the slots are covered by the hand-over itself.
  std::mutex lock;
  std::condition_variable wake, done;
  bool pending = false;
  Job job = Job::Quit;
  int blockFrames = 0;
  // One vector per bus input channel, double in either precision; empty when there is no live bus
  // or it has no inputs.
  std::vector<std::vector<double>> busSum;  // the bus input of this block

  void Load(Slot& slot, const TrackSpec& track);
  void Prepare(Slot& slot, const TrackSpec& track);
  void RunJob(Job next, int frames = 0);
  void AudioLoop();
  void DoJob(Job j);
  void ProcessSlot(Slot& slot, int frames, bool isBus);
  void Between();
  std::vector<uint8_t> SaveState();
  std::string LoadState(const std::vector<uint8_t>& state);
};

// The instance is stored before it is checked, so a slot refused by a later check keeps its
// plug-in but has an error, which makes Live() false and keeps it out of the render.
void Session::Impl::Load(Slot& slot, const TrackSpec& track)
{
  slot.name = track.name;
  slot.error = GuardText([&] {
    LoadResult loaded = TryLoadPlugin(track.plugin, track.id);
    OrThrow(loaded.error);
    slot.plugin = std::move(loaded.plugin);
    HostedPlugin& p = *slot.plugin;
    const std::string& n = p.Info().name;
    // The name goes into error texts that Errors() prints on a line each, so control characters
    // are refused. The cast keeps UTF-8 bytes above 0x7F, negative where char is signed, from
    // counting as such.
    if (n.empty() || std::any_of(n.begin(), n.end(), [](char c) { return (unsigned char)(c) < 0x20; }))
      throw HostError("the plug-in reports no usable name");
    const int in = p.NumInputChannels(), out = p.NumOutputChannels();
    // No inputs is allowed, as for an instrument, but an instance without outputs is refused.
    if (in < 0 || in > kMaxChannels || out < 1 || out > kMaxChannels)
      throw HostError("the plug-in reports " + std::to_string(in) + " input and " + std::to_string(out) +
                      " output channels");
    OrThrow(p.SetTrackInfo(track.name, track.colour));
    if (!track.state.empty()) OrThrow(p.LoadState(track.state));
  });
}

// Activates a live slot and sets up its changes and buffers in advance, so that ProcessSlot has
// nothing to allocate on the audio thread.
void Session::Impl::Prepare(Slot& slot, const TrackSpec& track)
{
  if (!slot.Live()) return;
  slot.error = GuardText([&] {
    HostedPlugin& p = *slot.plugin;
    OrThrow(p.Activate({spec.sampleRate, spec.blockSize, spec.doublePrecision}));
    slot.latency = OrThrow(p.Latency());
    if (slot.latency < 0 || double(slot.latency) > kMaxLatencySeconds * spec.sampleRate)
      throw HostError("the plug-in reports a latency of " + std::to_string(slot.latency) + " samples");
    std::vector<ParamChange> changes = p.TakePendingEdits();
    for (const SessionChange& c : track.changes) {
      if (c.frame < 0 || c.frame >= spec.frames)
        throw HostError("parameter change at frame " + std::to_string(c.frame) + " lies outside the render (0.." +
                        std::to_string(spec.frames - 1) + ")");
      // A failed lookup throws and so fails the whole slot, not just this one change.
      changes.push_back({c.frame, OrThrow(p.FindParam(c.param)), c.value, c.normalized});
    }
    slot.changes = OrThrow(p.PrepareChanges(std::move(changes)));
    slot.blockChanges.reserve(slot.changes.size());

    const size_t block = size_t(spec.blockSize);
    const size_t in = size_t(p.NumInputChannels()), out = size_t(p.NumOutputChannels());
    const bool wide = spec.doublePrecision;
    slot.in32.assign(wide ? 0 : in, std::vector<float>(block));
    slot.out32.assign(wide ? 0 : out, std::vector<float>(block));
    slot.in64.assign(wide ? in : 0, std::vector<double>(block));
    slot.out64.assign(wide ? out : 0, std::vector<double>(block));
    // These pointers hold only as long as the vectors above are not resized, and nothing resizes
    // them after this.
    for (auto& v : slot.in32) slot.in32Ptrs.push_back(v.data());
    for (auto& v : slot.out32) slot.out32Ptrs.push_back(v.data());
    for (auto& v : slot.in64) slot.in64Ptrs.push_back(v.data());
    for (auto& v : slot.out64) slot.out64Ptrs.push_back(v.data());
    // From here the timers follow the rendered frames, starting at 0, until Finish gives them back
    // to the wall clock.
    p.Timers().FollowRenderedTime(TimerQueue::Duration(0));
  });
  // Outside the guard, so an instance whose preparation failed still gets an output of full
  // length.
  if (slot.plugin) slot.output = AudioBuffer(std::max(slot.plugin->NumOutputChannels(), 0), spec.frames, spec.sampleRate);
}

Session::Session(SessionSpec spec) : mImpl(std::make_unique<Impl>())
{
  Impl& s = *mImpl;
  s.spec = std::move(spec);
  const SessionSpec& sp = s.spec;
  // The range is stated positively and then negated so that NaN, which fails every comparison, is
  // refused too.
  if (!(sp.sampleRate >= 1000.0 && sp.sampleRate <= 1536000.0))
    s.error = "sample rate out of range (1000..1536000)";
  else if (sp.blockSize < 1 || sp.blockSize > 65536)
    s.error = "block size out of range (1..65536)";
  else if (sp.frames < 1)
    s.error = "nothing to render: the session is empty";
  else if (!(sp.tempo > 0.0 && sp.tempo <= 10000.0) || sp.numerator < 1 || sp.denominator < 1)
    s.error = "tempo or time signature out of range";
  s.transport = {sp.playing, sp.position, sp.tempo, sp.numerator, sp.denominator};
  s.events = sp.transport;
  // Stable, so events on one frame act in the order the spec gives them.
  std::stable_sort(s.events.begin(), s.events.end(),
                   [](const TransportEvent& a, const TransportEvent& b) { return a.frame < b.frame; });
  for (const TransportEvent& e : s.events)
    if (s.error.empty() && (e.frame < 0 || e.frame >= sp.frames))
      s.error = "transport event at frame " + std::to_string(e.frame) + " lies outside the render";
  // No slots exist in this case; being finished makes Render return false at once and leaves the
  // destructor nothing to do.
  if (!s.error.empty()) {
    s.finished = true;
    return;
  }

  s.hasBus = sp.bus.has_value();
  // The bus takes the last slot, which DoJob relies on to process it after every track.
  s.slots.resize(sp.tracks.size() + (s.hasBus ? 1 : 0));
  for (size_t i = 0; i < sp.tracks.size(); ++i) s.Load(s.slots[i], sp.tracks[i]);
  if (s.hasBus) s.Load(s.slots.back(), *sp.bus);
  // Comes after all loads, because the state is matched against the slots' count and names, and
  // before Prepare activates the instances.
  if (!sp.state.empty()) s.error = s.LoadState(sp.state);
  for (size_t i = 0; i < sp.tracks.size(); ++i) {
    Slot& slot = s.slots[i];
    s.Prepare(slot, sp.tracks[i]);
    slot.input = sp.tracks[i].input;
    slot.source = sp.tracks[i].source;
    // Slots run in index order, so an earlier track's block is ready when this one reads it. Track
    // 2 may take 0, 1 or -1 (none), but not itself.
    if (slot.error.empty() && (slot.source < -1 || slot.source >= int(i)))
      slot.error = "a track takes its input only from an earlier track";
  }
  if (s.hasBus) {
    s.Prepare(s.slots.back(), *sp.bus);
    const int busIn = s.slots.back().Live() ? s.slots.back().plugin->NumInputChannels() : 0;
    s.busSum.assign(size_t(busIn), std::vector<double>(size_t(sp.blockSize)));
  }
}

Session::~Session()
{
  // Finish also joins the audio thread; destroying a std::thread that is still joinable would end
  // the process.
  if (!mImpl->finished) Finish();
}

int Session::NumTracks() const { return int(mImpl->spec.tracks.size()); }

// The bus, when there is one, is reached at index NumTracks(). The session keeps ownership, and a
// slot that failed to load gives null.
HostedPlugin* Session::Plugin(int track)
{
  if (track < 0 || size_t(track) >= mImpl->slots.size()) return nullptr;
  return mImpl->slots[size_t(track)].plugin.get();
}

const std::string& Session::TrackError(int track) const
{
  static const std::string none = "no such track";
  if (track < 0 || size_t(track) >= mImpl->slots.size()) return none;
  return mImpl->slots[size_t(track)].error;
}

const std::string& Session::Error() const { return mImpl->error; }
int64_t Session::RenderedFrames() const { return mImpl->rendered; }
const TransportState& Session::Transport() const { return mImpl->transport; }

void Session::Impl::RunJob(Job next, int frames)
{
  {
    std::unique_lock guard(lock);
    job = next;
    blockFrames = frames;
    pending = true;
    wake.notify_one();
    // Waiting releases the lock, which lets AudioLoop take the job. Testing pending guards against
    // spurious wake-ups and an early notify.
    done.wait(guard, [&] { return !pending; });
  }
  // The texts are built here because building a string can allocate, which the audio thread is
  // kept from.
  for (Slot& slot : slots)
    if (slot.failed && slot.error.empty())
      slot.error = slot.plugin->Info().name + (next == Job::Begin ? " refused to start processing" : ": process failed");
}

void Session::Impl::AudioLoop()
{
  kv::platform::NameThisThread("KVSessionAudio");
  for (;;) {
    Job j;
    {
      std::unique_lock guard(lock);
      wake.wait(guard, [&] { return pending; });
      j = job;
    }
    // Runs without the lock: the main thread is blocked in RunJob until pending is cleared below.
    if (j != Job::Quit) DoJob(j);
    std::lock_guard guard(lock);
    pending = false;
    done.notify_one();
    // Quit returns only after it has cleared pending, or RunJob would wait forever.
    if (j == Job::Quit) return;
  }
}

void Session::Impl::DoJob(Job j)
{
  switch (j) {
    case Job::Begin:
      for (Slot& slot : slots)
        if (slot.Live()) {
          slot.streaming = slot.plugin->BeginStream();
          slot.failed = !slot.streaming;
        }
      break;
    case Job::Block: {
      // Only the frames of this block are cleared, as nothing reads beyond them.
      for (auto& channel : busSum) std::fill(channel.begin(), channel.begin() + blockFrames, 0.0);
      for (size_t i = 0; i < slots.size(); ++i) ProcessSlot(slots[i], blockFrames, hasBus && i + 1 == slots.size());
      break;
    }
    case Job::End:
      // Goes by streaming rather than Live(), so an instance that failed during the render is
      // ended as well.
      for (Slot& slot : slots)
        if (slot.streaming) {
          slot.plugin->EndStream();
          slot.streaming = false;
        }
      break;
    case Job::Quit:
      break;
  }
}

// Audio thread: one block of one instance. A failure silences the instance for the rest of the render.
void Session::Impl::ProcessSlot(Slot& slot, int frames, bool isBus)
{
  if (!slot.streaming || slot.failed || !slot.error.empty()) return;
  HostedPlugin& p = *slot.plugin;
  const bool wide = spec.doublePrecision;
  const int nIn = p.NumInputChannels();
  for (int c = 0; c < nIn; ++c) {
    for (int i = 0; i < frames; ++i) {
      double v = 0.0;
      if (isBus) {
        v = busSum[size_t(c)][size_t(i)];
      } else if (slot.source >= 0) {
        const Slot& from = slots[size_t(slot.source)];
        const int fromChannels = from.Live() ? from.plugin->NumOutputChannels() : 0;
        // A mono source feeds every input; otherwise channels match by number. Stereo into four
        // inputs fills 0 and 1 and leaves 2 and 3 silent.
        const int source = fromChannels == 1 ? 0 : c;
        if (source < fromChannels)
          v = wide ? from.out64[size_t(source)][size_t(i)] : double(from.out32[size_t(source)][size_t(i)]);
      } else if (slot.input.NumChannels() > 0) {
        const int source = slot.input.NumChannels() == 1 ? 0 : c;
        // The track's input is read at its absolute frame, and past its end the plug-in gets
        // silence.
        const int64_t frame = rendered + i;
        if (source < slot.input.NumChannels() && frame < slot.input.NumFrames())
          v = slot.input.channels[size_t(source)][size_t(frame)];
      }
      if (wide)
        slot.in64[size_t(c)][size_t(i)] = v;
      else
        slot.in32[size_t(c)][size_t(i)] = float(v);
    }
  }
  slot.blockChanges.clear();
  // Takes the changes before the block's end and makes them relative to its start. With rendered
  // 1024 and 512 frames, a change at 1100 goes out at 76, while one at 1536 waits for the next
  // block.
  for (; slot.nextChange < slot.changes.size() && slot.changes[slot.nextChange].frame < rendered + frames;
       ++slot.nextChange) {
    HostedPlugin::NativeChange c = slot.changes[slot.nextChange];
    c.frame -= rendered;
    slot.blockChanges.push_back(c);
  }
  slot.failed = !p.StreamBlock({slot.in32Ptrs.data(), slot.out32Ptrs.data(), slot.in64Ptrs.data(),
                                 slot.out64Ptrs.data(), frames, rendered, slot.blockChanges, &transport});
  // A failed block reaches neither the output nor the bus sum.
  if (slot.failed) return;
  const int nOut = p.NumOutputChannels();
  for (int c = 0; c < nOut; ++c) {
    float* out = slot.output.channels[size_t(c)].data() + rendered;
    for (int i = 0; i < frames; ++i) out[i] = wide ? float(slot.out64[size_t(c)][size_t(i)]) : slot.out32[size_t(c)][size_t(i)];
  }
  // The bus must not add its own output to the sum it was fed from.
  if (isBus || busSum.empty()) return;
  // A mono track feeds every bus channel; otherwise channel to channel.
  for (size_t b = 0; b < busSum.size(); ++b) {
    const int c = nOut == 1 ? 0 : int(b);
    if (c >= nOut) continue;
    for (int i = 0; i < frames; ++i)
      busSum[b][size_t(i)] += wide ? slot.out64[size_t(c)][size_t(i)] : double(slot.out32[size_t(c)][size_t(i)]);
  }
}

// Main thread between blocks: the timers due within the audio rendered so far, and the plug-ins' requests.
void Session::Impl::Between()
{
  // Worked out from the total each time, so rounding does not add up over the blocks.
  const auto now = TimerQueue::Duration(std::llround(double(rendered) * 1e9 / spec.sampleRate));
  for (Slot& slot : slots) {
    if (!slot.plugin) continue;
    const std::string error = GuardText([&] {
      // The clock moves first, so that ServeBetweenBlocks finds the timers that fell due within
      // the block just rendered.
      slot.plugin->Timers().AdvanceTo(now);
      OrThrow(slot.plugin->ServeBetweenBlocks());
      // Edits made on this thread (an open editor) reach the processor at the start of the next block.
      std::vector<ParamChange> edits = slot.plugin->TakePendingEdits();
      // Edits are taken even from an instance that is no longer live, and then dropped.
      if (edits.empty() || !slot.Live()) return;
      for (ParamChange& e : edits) e.frame = rendered;
      const auto native = OrThrow(slot.plugin->PrepareChanges(std::move(edits)));
      // Every change before rendered has been delivered, so inserting here keeps the list sorted,
      // with the edits ahead of waiting changes on the same frame.
      slot.changes.insert(slot.changes.begin() + std::ptrdiff_t(slot.nextChange), native.begin(), native.end());
      // Grows here, while the audio thread waits, so that ProcessSlot's push_back stays within the
      // capacity.
      slot.blockChanges.reserve(slot.changes.size());
    });
    if (slot.error.empty()) slot.error = error;
  }
}

bool Session::Render(int64_t frames)
{
  Impl& s = *mImpl;
  if (s.finished || s.rendered >= s.spec.frames) return false;
  if (!s.started) {
    s.started = true;
    s.audio = std::thread([&s] { s.AudioLoop(); });
    s.RunJob(Impl::Job::Begin);
    s.startTime = std::chrono::steady_clock::now();
  }
  // The request is cut to what is left before it is added, so a very large frames value cannot
  // overflow.
  const int64_t end = s.rendered + std::min(frames, s.spec.frames - s.rendered);
  while (s.rendered < end) {
    // Transport events land on their frame: they start a block.
    for (; s.nextEvent < s.events.size() && s.events[s.nextEvent].frame <= s.rendered; ++s.nextEvent) {
      const TransportEvent& e = s.events[s.nextEvent];
      if (e.kind == TransportEvent::Stop) s.transport.playing = false;
      if (e.kind == TransportEvent::Start) s.transport.playing = true;
      if (e.kind == TransportEvent::Jump) s.transport.position = e.position;
    }
    int64_t n = std::min<int64_t>(s.spec.blockSize, end - s.rendered);
    // Events up to rendered have been applied, so the next one lies ahead and n stays at least 1.
    // With blocks of 512 and an event at 700, the blocks are 0..511, 512..699 (188 frames) and one
    // starting at 700.
    if (s.nextEvent < s.events.size()) n = std::min(n, s.events[s.nextEvent].frame - s.rendered);
    s.RunJob(Impl::Job::Block, int(n));
    // Moves only after the job, since ProcessSlot uses it as the block's first frame.
    s.rendered += n;
    if (s.transport.playing) s.transport.position += n;
    s.Between();
    // Each deadline counts from startTime, so one slow block does not push back those after it.
    if (s.spec.realTime)
      std::this_thread::sleep_until(s.startTime + std::chrono::nanoseconds(std::llround(double(s.rendered) * 1e9 /
                                                                                         s.spec.sampleRate)));
  }
  return s.rendered < s.spec.frames;
}

// Layout: magic, version, instance count, then for each slot its name and its state, both with a
// length in front. An instance that is absent or fails to save gets an empty state, which
// LoadState skips.
std::vector<uint8_t> Session::Impl::SaveState()
{
  std::vector<uint8_t> out(kStateMagic, kStateMagic + 4);
  PutU32(out, kStateVersion);
  PutU32(out, uint32_t(slots.size()));
  for (Slot& slot : slots) {
    std::vector<uint8_t> state;
    if (slot.plugin) {
      const std::string error = GuardText([&] { state = OrThrow(slot.plugin->SaveState()); });
      if (!error.empty() && slot.error.empty()) slot.error = error;
    }
    PutU32(out, uint32_t(slot.name.size()));
    out.insert(out.end(), slot.name.begin(), slot.name.end());
    PutU32(out, uint32_t(state.size()));
    out.insert(out.end(), state.begin(), state.end());
  }
  return out;
}

std::string Session::Impl::LoadState(const std::vector<uint8_t>& in)
{
  size_t pos = 4;
  uint32_t version = 0, count = 0;
  if (in.size() < 4 || std::memcmp(in.data(), kStateMagic, 4) != 0) return "not a session state";
  if (!GetU32(in, pos, version) || version != kStateVersion) return "session state of an unknown version";
  if (!GetU32(in, pos, count)) return "damaged session state";
  if (count != slots.size())
    return "the session state holds " + std::to_string(count) + " instances, the session " +
           std::to_string(slots.size());
  // Read whole before anything changes, so a damaged blob leaves every instance as it was.
  std::vector<std::vector<uint8_t>> states(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> name;
    if (!GetBytes(in, pos, name) || !GetBytes(in, pos, states[i])) return "damaged session state";
    // Instances are matched by position, and the name must agree too, so a state cannot land in
    // another track's plug-in.
    if (std::string(name.begin(), name.end()) != slots[i].name)
      return "the session state's instance " + std::to_string(i + 1) + " is \"" + std::string(name.begin(), name.end()) +
             "\", not \"" + slots[i].name + "\"";
  }
  // Bytes left over after the last instance also count as damage.
  if (pos != in.size()) return "damaged session state";
  for (uint32_t i = 0; i < count; ++i) {
    Slot& slot = slots[i];
    if (!slot.plugin || states[i].empty()) continue;
    const std::string error = slot.plugin->LoadState(states[i]);
    // A refusal by one plug-in goes into its slot's error, and the others are still restored; the
    // returned text is for the blob as a whole.
    if (!error.empty() && slot.error.empty()) slot.error = error;
  }
  return {};
}

std::vector<uint8_t> Session::SaveState() { return mImpl->SaveState(); }

std::string Session::LoadState(const std::vector<uint8_t>& state)
{
  if (mImpl->started) return "a session state restores only before the render starts";
  return mImpl->LoadState(state);
}

SessionResult Session::Finish()
{
  Impl& s = *mImpl;
  SessionResult result;
  result.error = s.error;
  if (s.started && !s.finished) {
    // End comes before Quit because the streams have to be ended on the audio thread. After the
    // join only the main thread is left.
    s.RunJob(Impl::Job::End);
    s.RunJob(Impl::Job::Quit);
    s.audio.join();
  }
  s.finished = true;
  for (Slot& slot : s.slots) {
    if (slot.plugin) {
      const std::string error = GuardText([&] {
        // Restarts that had to wait for the end of processing run here, before the states are
        // saved.
        OrThrow(slot.plugin->ServeAfterStream());
        slot.plugin->Timers().FollowWallClock();
      });
      if (slot.error.empty()) slot.error = error;
    }
  }
  // Saved before the errors are copied below, so a failed save still shows up in its track's
  // result.
  result.state = s.SaveState();
  for (size_t i = 0; i < s.slots.size(); ++i) {
    Slot& slot = s.slots[i];
    TrackResult t;
    t.name = slot.name;
    t.error = slot.error;
    t.output = std::move(slot.output);
    t.latency = slot.latency;
    if (slot.plugin) {
      t.record = slot.plugin->Record();
      t.state = slot.plugin->SaveState().value;
    }
    if (s.hasBus && i + 1 == s.slots.size())
      result.bus = std::move(t);
    else
      result.tracks.push_back(std::move(t));
  }
  return result;
}

SessionResult RunSession(const SessionSpec& spec)
{
  Session session(spec);
  session.Render();
  return session.Finish();
}

}  // namespace kvhost
