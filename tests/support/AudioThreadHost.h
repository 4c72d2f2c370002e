#pragma once
// A host's audio thread for one kit/hosting instance: planned blocks streamed one after the other on a thread of
// its own while the calling thread, the instance's main thread, serves what runs alongside the stream and acts on
// the instance at planned blocks (a restored state, say) as the audio goes on. Every call into the plug-in's
// processing is watched (AudioThreadWatch.h).
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/hosting/AudioBuffer.h"
#include "kit/hosting/HostedPlugin.h"
#include "tests/support/AudioThreadWatch.h"

namespace kvtest {

struct PlannedBlock {
  int phase = 0;  // what the watch counts is told per phase
  std::vector<kvhost::HostedPlugin::NativeChange> changes;  // in the format's units, frames within the block
  kvhost::TransportState transport;
};

struct MainThreadAction {
  size_t atBlock = 0;  // the audio thread reaches this block only once the action has begun
  std::function<void()> run;
};

struct StreamResult {
  bool started = false;  // the plug-in accepted to start processing
  int64_t blocks = 0;
  int64_t refused = 0;  // blocks the plug-in reported as failed
  std::vector<AudioThreadCounts> phases;  // what the audio thread did inside the plug-in, per phase
};

// Streams `blocks` of the activated block size, the input taken in turn from `signal` (its channels mapped onto the
// plug-in's inputs, a mono signal feeding all). The stream ends once every block ran and every action ended; then
// the instance is served as after a stream (a restart it asked for runs there).
StreamResult StreamOnAudioThread(kvhost::HostedPlugin& plugin, const kvhost::AudioBuffer& signal,
                                 const std::vector<PlannedBlock>& blocks,
                                 const std::vector<MainThreadAction>& actions = {});

}  // namespace kvtest
