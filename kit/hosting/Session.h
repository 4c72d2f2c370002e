#pragma once
// A small DAW session in one process: tracks that are instances of plug-in files (the same file several times shares
// one module), one transport for all, an optional bus fed the sum of the tracks' outputs, one audio thread that per
// block processes every track and then the bus, and between blocks the plug-ins' timers due within the audio just
// rendered. Failures are texts per track, never exceptions: a track that fails goes silent and the others carry on.
//
//   kvhost::SessionSpec spec;
//   spec.frames = 96000;
//   spec.tracks.push_back({.name = "Kick", .plugin = path, .input = kvhost::MakeSignal(...)});
//   spec.tracks.push_back({.name = "Snare", .plugin = path, .changes = {{"Gain", -6.0, 24000}}});
//   spec.transport = {{kvhost::TransportEvent::Stop, 48000}};
//   kvhost::SessionResult result = kvhost::RunSession(spec);
//   result.tracks[0].output, result.tracks[0].error, result.bus->output, result.state ...
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "HostedPlugin.h"

namespace kvhost {

// A parameter change at a frame of the session's render.
struct SessionChange {
  std::string param;  // the parameter's name (case ignored) or its index
  double value = 0.0;
  int64_t frame = 0;
  bool normalized = false;  // value in 0..1 instead of plain units
};

struct TransportEvent {
  enum Kind { Stop, Start, Jump };
  Kind kind = Stop;
  int64_t frame = 0;     // rendered frame where it happens
  int64_t position = 0;  // Jump: the new timeline position in samples
};

struct TrackSpec {
  std::string name;
  std::optional<uint32_t> colour;  // 0xRRGGBB
  std::string plugin;              // a .vst3 bundle (or its .so) or a .clap file
  std::string id;                  // which plug-in of the file; the first when empty
  AudioBuffer input;               // the track's input (a mono input feeds every channel); empty: silence
  int source = -1;                 // else the output of an earlier track (its index), as an insert chain would
  std::vector<SessionChange> changes;
  std::vector<uint8_t> state;  // restored before rendering when not empty (HostedPlugin::SaveState's layout)
};

struct SessionSpec {
  std::vector<TrackSpec> tracks;
  std::optional<TrackSpec> bus;  // its input is the sum of the tracks' outputs
  double sampleRate = 48000.0;
  int blockSize = 512;
  bool doublePrecision = false;
  int64_t frames = 48000;  // length of the render

  // The transport at frame 0, and what happens to it later.
  bool playing = true;
  int64_t position = 0;  // timeline position at frame 0, in samples
  double tempo = 120.0;
  int numerator = 4, denominator = 4;
  std::vector<TransportEvent> transport;

  // Pace blocks by the wall clock (timers still follow the rendered audio); off: as fast as possible.
  bool realTime = false;
  std::vector<uint8_t> state;  // a whole session's state (SessionResult::state) restored before rendering
};

struct TrackResult {
  std::string name;
  std::string error;  // empty when the track loaded, activated and processed to the end
  AudioBuffer output;  // the plug-in's main output; silence from a failure on
  int latency = 0;
  HostRecord record;           // what the plug-in told the host
  std::vector<uint8_t> state;  // the instance's state after the render
  bool ok() const { return error.empty(); }
};

struct SessionResult {
  std::string error;  // a fault of the session itself (bad spec, unreadable session state)
  std::vector<TrackResult> tracks;
  std::optional<TrackResult> bus;
  std::vector<uint8_t> state;  // every instance's state, restorable through SessionSpec::state
  // No session error and every track and the bus ok.
  bool ok() const;
  // Every failure, one line each ("Kick: <text>"); empty when ok.
  std::string Errors() const;
};

// Loads, renders and reports in one go.
SessionResult RunSession(const SessionSpec& spec);

// The same in steps, for tests that look at or act on the instances while the session renders. Main thread only.
class Session {
public:
  // Loads and activates every track and the bus; failures stay per track (TrackError).
  explicit Session(SessionSpec spec);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int NumTracks() const;  // the bus is not counted
  // The instance of a track (index NumTracks() is the bus); nullptr when it failed to load or there is no bus.
  HostedPlugin* Plugin(int track);
  const std::string& TrackError(int track) const;
  const std::string& Error() const;  // a fault of the session itself

  // Renders up to `frames` more (all that is left by default); false when the render has reached its end.
  bool Render(int64_t frames = INT64_MAX);
  int64_t RenderedFrames() const;
  const TransportState& Transport() const;  // as of the next block

  std::vector<uint8_t> SaveState();
  std::string LoadState(const std::vector<uint8_t>& state);  // an error text, empty when done

  // Ends processing and collects the outputs, records and states; the session cannot render after it.
  SessionResult Finish();

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace kvhost
