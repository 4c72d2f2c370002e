#pragma once
// One hosted KV Ferrowin instance that renders noise in 100 ms pieces for a while, as a host would, and measures
// its input and output loudness. Used in-process and as the separate peer program.
#include <atomic>
#include <string>

namespace ferrowin::test {

struct PeerOptions {
  std::string plugin;      // .vst3 bundle or .clap file
  bool receive = false;
  double seconds = 2.0;    // wall-clock time to keep rendering
  double levelDbfs = -12;  // noise peak
  std::string track;       // host track name
};

struct PeerResult {
  double inputLufs = 0.0, outputLufs = 0.0;  // short-term, over the last 3 s rendered
};

// Short-term loudness of the peer's input signal at that level (what a sender publishes).
double SignalLufs(double levelDbfs);

// Renders until `seconds` have passed and at least 6 s of audio are rendered (a loaded machine renders slower
// than real time), or until `stop` is set. Throws kvhost::HostError when the plug-in fails.
PeerResult RunPeer(const PeerOptions& options, const std::atomic<bool>* stop = nullptr);

}  // namespace ferrowin::test
