#pragma once
// Generated test signals, the same on every channel.
#include <cstdint>
#include <string>

#include "kit/hosting/AudioBuffer.h"

namespace kvhost {

struct SignalSpec {
  enum class Kind { Sine, Impulse, Noise, Silence };
  Kind kind = Kind::Sine;
  double frequency = 1000.0;  // sine only
  double levelDbfs = -18.0;   // peak level of the sine and noise; the impulse's height
};

// "sine[:HZ[:DBFS]]", "impulse[:DBFS]", "noise[:DBFS]" or "silence". Throws HostError on anything else.
SignalSpec ParseSignalSpec(const std::string& text);
// Noise is a fixed pseudo-random sequence, so renders repeat exactly.
AudioBuffer MakeSignal(const SignalSpec& spec, int numChannels, int64_t numFrames, double sampleRate);

}  // namespace kvhost
