/*
 * Loads a plug-in library with dlopen and plays the host side of CLAP in memory. A test takes the
 * factory from the loaded module, gives it the fake host's clap_host_t, and drives processing and
 * state through the event lists and the byte stream. The C callbacks find their C++ object again
 * through host_data or ctx, so those objects must stay at one address while the plug-in holds a
 * pointer to them. What the plug-in asks for or sends ends up in public members that the test
 * reads directly.
 */
#pragma once
// A minimal CLAP host for the wrapper tests: it loads a .clap, offers the extensions a test asks for, counts the
// plug-in's requests and keeps what it logged.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/stream.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/clap/ClapAbiExtras.h"

namespace kvtest {

// The .clap file, loaded and initialised for the life of the object.
class ClapModule {
public:
  // RTLD_NOW resolves the functions at load, so a missing symbol fails here and not in the middle
  // of a test; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
  explicit ClapModule(const std::string& path) : mHandle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
  {
    // A failed load leaves entry and factory null, which is how a test learns of it: nothing is
    // thrown.
    if (!mHandle) return;
    mEntry = static_cast<const clap_plugin_entry_t*>(dlsym(mHandle, "clap_entry"));
    // The factory is asked for only after init has succeeded; otherwise it stays null.
    if (mEntry && mEntry->init(path.c_str()))
      mFactory = static_cast<const clap_plugin_factory_t*>(mEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  }
  ~ClapModule()
  {
    // deinit is code inside the library, so it has to run before dlclose unmaps it. Plug-ins made
    // by the factory must be gone by then too.
    if (mEntry) mEntry->deinit();
    if (mHandle) dlclose(mHandle);
  }
  // A copy would call deinit and dlclose a second time for the same handle.
  ClapModule(const ClapModule&) = delete;
  ClapModule& operator=(const ClapModule&) = delete;

  // Both pointers lead into the loaded library and are valid only as long as this object lives.
  const clap_plugin_entry_t* Entry() const { return mEntry; }
  const clap_plugin_factory_t* Factory() const { return mFactory; }

private:
  void* mHandle;
  const clap_plugin_entry_t* mEntry = nullptr;
  const clap_plugin_factory_t* mFactory = nullptr;
};

struct FakeHost {
  FakeHost()
  {
    host.clap_version = CLAP_VERSION;
    // The callbacks are lambdas without captures, as C function pointers require, so this pointer
    // is their only way back to the object.
    host.host_data = this;
    host.name = "fake host";
    host.vendor = "tests";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host_t* h, const char* id) { return Self(h).Extension(id); };
    host.request_restart = [](const clap_host_t* h) { ++Self(h).restartRequests; };
    host.request_process = [](const clap_host_t* h) { ++Self(h).processRequests; };
    host.request_callback = [](const clap_host_t* h) {
      FakeHost& self = Self(h);
      {
        // The time is stored before the counter goes up, so a test that reads n in
        // callbackRequests can already fetch the times 0 to n - 1. The lock is needed because
        // requests may come from any thread while the test reads.
        const std::lock_guard guard(self.mRequestTimesLock);
        self.mCallbackRequestTimes.push_back(std::chrono::steady_clock::now());
      }
      ++self.callbackRequests;
    };
  }
  // A copied host would still carry the first object's address in host_data and count its requests
  // there.
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  static FakeHost& Self(const clap_host_t* h) { return *static_cast<FakeHost*>(h->host_data); }

  const void* Extension(const char* id) const
  {
    // Held as a std::string so that the comparisons below look at the text; the plug-in's id
    // constants live in another module, at other addresses.
    const std::string name = id;
    if (name == CLAP_EXT_THREAD_CHECK && offerThreadCheck) return &threadCheck;
    if (name == iplug::clapabi::kExtLog) return &log;
    if (name == CLAP_EXT_PARAMS) return &params;
    if (name == CLAP_EXT_LATENCY) return &latency;
    if (name == iplug::clapabi::kExtTail) return &tail;
    if (name == CLAP_EXT_TIMER_SUPPORT && offerTimer) return &timer;
    // The id is a variable, so a test can offer the same table under another name, or hide it by
    // choosing one the plug-in does not ask for.
    if (name == trackInfoId) return &trackInfo;
    return nullptr;
  }

  // When the plug-in made its request number `index` (from 0) of a main-thread callback: the pace of its requests
  // as it kept it, whatever the test's own thread was doing meanwhile.
  std::chrono::steady_clock::time_point CallbackRequestTime(size_t index)
  {
    const std::lock_guard guard(mRequestTimesLock);
    // An index not reached yet gives the clock's epoch, a default time_point, instead of reading
    // past the end.
    return index < mCallbackRequestTimes.size() ? mCallbackRequestTimes[index] : std::chrono::steady_clock::time_point{};
  }

  bool HasLog(const std::string& part) const
  {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

  clap_host_t host{};

  // What the host offers.
  bool offerThreadCheck = true;
  bool offerTimer = true;
  bool callsFromMainThread = true;  // what the thread check answers
  std::string trackInfoId = iplug::clapabi::kExtTrackInfo;
  bool trackInfoAnswers = true;
  uint64_t trackFlags = 0;
  std::string trackName;
  iplug::clapabi::Color trackColor{255, 0, 0, 0};

  // What the plug-in asked for.
  int restartRequests = 0, processRequests = 0, flushRequests = 0;
  std::atomic<int> callbackRequests{0};  // thread-safe in CLAP: the plug-in may ask from any thread
  int latencyChanges = 0, tailChanges = 0, valueRescans = 0;
  std::vector<clap_id> timers;
  // Holds the period of the latest registration only; an earlier timer's period is overwritten.
  uint32_t timerPeriodMs = 0;
  std::vector<std::string> logLines;

private:
  std::mutex mRequestTimesLock;
  std::vector<std::chrono::steady_clock::time_point> mCallbackRequestTimes;
  // The two answers, main thread and audio thread, are opposites taken from one flag, not from the
  // real thread. A test can so play both roles on a single thread, flipping the flag before it
  // calls process().
  const clap_host_thread_check_t threadCheck = {
      [](const clap_host_t* h) { return Self(h).callsFromMainThread; },
      [](const clap_host_t* h) { return !Self(h).callsFromMainThread; },
  };
  // The severity is dropped and the message copied, so the plug-in's buffer need not outlive the
  // call.
  const iplug::clapabi::HostLog log = {
      [](const clap_host_t* h, int32_t, const char* msg) { Self(h).logLines.emplace_back(msg); },
  };
  const clap_host_params_t params = {
      [](const clap_host_t* h, clap_param_rescan_flags flags) {
        // A bit test, so a rescan that combines the values flag with others counts too; one
        // without it is ignored.
        if (flags & CLAP_PARAM_RESCAN_VALUES) ++Self(h).valueRescans;
      },
      [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
      [](const clap_host_t* h) { ++Self(h).flushRequests; },
  };
  const clap_host_latency_t latency = {[](const clap_host_t* h) { ++Self(h).latencyChanges; }};
  const iplug::clapabi::HostTail tail = {[](const clap_host_t* h) { ++Self(h).tailChanges; }};
  const clap_host_timer_support_t timer = {
      [](const clap_host_t* h, uint32_t periodMs, clap_id* id) {
        FakeHost& self = Self(h);
        self.timerPeriodMs = periodMs;
        *id = clap_id(100 + self.timers.size());
        // The id was computed from the list's size before this push: the first timer gets 100 and,
        // while that one stays registered, the next gets 101.
        self.timers.push_back(*id);
        return true;
      },
      [](const clap_host_t* h, clap_id id) {
        auto& timers = Self(h).timers;
        const auto it = std::find(timers.begin(), timers.end(), id);
        // An unknown id is refused and the list stays as it is, so what remains in timers is what
        // the plug-in has not unregistered.
        if (it == timers.end()) return false;
        timers.erase(it);
        return true;
      },
  };
  const iplug::clapabi::HostTrackInfo trackInfo = {
      [](const clap_host_t* h, iplug::clapabi::TrackInfo* info) {
        const FakeHost& self = Self(h);
        // On refusal the plug-in's struct is left untouched.
        if (!self.trackInfoAnswers) return false;
        info->flags = self.trackFlags;
        // Cuts a name that is too long for the fixed array and still ends it with a null byte.
        std::snprintf(info->name, sizeof info->name, "%s", self.trackName.c_str());
        info->color = self.trackColor;
        return true;
      },
  };
};

// Events the host hands in, kept sorted by the test.
class InputEvents {
public:
  InputEvents() = default;
  InputEvents(const InputEvents&) = delete;
  InputEvents& operator=(const InputEvents&) = delete;

  InputEvents& Param(uint32_t time, clap_id id, double value)
  {
    clap_event_param_value_t event{};
    // The size in the header matters twice: the plug-in may read it, and Add copies exactly that
    // many bytes.
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    // In CLAP, -1 in the note, port, channel and key fields is a wildcard, so the change addresses
    // the parameter as a whole and not one voice.
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    return Add(&event.header);
  }
  // The caller must have filled in header.size, since Add relies on it to copy the whole transport
  // event.
  InputEvents& Transport(const clap_event_transport_t& transport) { return Add(&transport.header); }

  const clap_input_events_t* List() const { return &mList; }

private:
  InputEvents& Add(const clap_event_header_t* header)
  {
    const auto* bytes = reinterpret_cast<const uint8_t*>(header);
    // Each event gets its own heap block. When the outer vector grows, the inner ones are moved
    // and their blocks stay put, so header pointers handed out earlier remain valid.
    mEvents.emplace_back(bytes, bytes + header->size);
    return *this;
  }
  std::vector<std::vector<uint8_t>> mEvents;
  const clap_input_events_t mList = {
      this,
      [](const clap_input_events_t* l) { return uint32_t(static_cast<const InputEvents*>(l->ctx)->mEvents.size()); },
      [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
        const auto& events = static_cast<const InputEvents*>(l->ctx)->mEvents;
        return i < events.size() ? reinterpret_cast<const clap_event_header_t*>(events[i].data()) : nullptr;
      },
  };
};

// Events the plug-in sends; refusing makes try_push fail, as a full host queue does.
class OutputEvents {
public:
  OutputEvents() = default;
  OutputEvents(const OutputEvents&) = delete;
  OutputEvents& operator=(const OutputEvents&) = delete;

  struct Seen {
    uint16_t type;
    clap_id paramId;
    double value;
  };
  std::vector<Seen> seen;
  bool refuse = false;
  const clap_output_events_t* List() const { return &mList; }

private:
  const clap_output_events_t mList = {
      this,
      [](const clap_output_events_t* l, const clap_event_header_t* header) {
        auto& self = *static_cast<OutputEvents*>(l->ctx);
        // Checked before anything is recorded, so a refused event never shows up in seen.
        if (self.refuse) return false;
        if (header->type == CLAP_EVENT_PARAM_VALUE) {
          const auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
          self.seen.push_back({header->type, event->param_id, event->value});
        } else {
          // Whatever is not a value event is read as a gesture, which has a parameter id but no
          // value, hence the 0.0.
          const auto* event = reinterpret_cast<const clap_event_param_gesture_t*>(header);
          self.seen.push_back({header->type, event->param_id, 0.0});
        }
        return true;
      },
  };
};

// A byte stream for state; reads and writes may be limited to a few bytes per call, or fail.
class MemoryStream {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::vector<uint8_t> bytes;
  // Only reads move this; writes append to bytes. State saved into a fresh stream can therefore be
  // loaded from the same object, and a second load needs this set back to 0.
  size_t readPos = 0;
  uint64_t maxPerCall = UINT64_MAX;
  bool fail = false;

  const clap_istream_t* In() const { return &mIn; }
  const clap_ostream_t* Out() const { return &mOut; }

private:
  const clap_istream_t mIn = {
      this,
      [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<MemoryStream*>(s->ctx);
        if (self.fail) return -1;
        // With 10 bytes held, readPos 8, a request for 4 and a limit of 3, n is 2. The next call
        // returns 0, the end of the stream, while -1 is kept for failure.
        const uint64_t n = std::min({size, self.maxPerCall, uint64_t(self.bytes.size() - self.readPos)});
        if (n > 0) std::memcpy(buffer, self.bytes.data() + self.readPos, size_t(n));
        self.readPos += size_t(n);
        return int64_t(n);
      },
  };
  const clap_ostream_t mOut = {
      this,
      [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<MemoryStream*>(s->ctx);
        if (self.fail) return -1;
        // With a limit of 4, a 10-byte write takes three calls, of 4, 4 and 2 bytes, so a plug-in
        // that ignores the returned count loses data.
        const uint64_t n = std::min(size, self.maxPerCall);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        self.bytes.insert(self.bytes.end(), bytes, bytes + n);
        return int64_t(n);
      },
  };
};

}  // namespace kvtest
