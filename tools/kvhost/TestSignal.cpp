/*
 * Turns a colon-separated description into a SignalSpec, and renders such a spec into an audio
 * buffer. Parsing starts from the struct's defaults and overwrites only what the text gives, so
 * the level is checked last, whichever branch set it. Rendering computes the first channel and
 * copies it to the others.
 */
#include "TestSignal.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "kit/hosting/HostError.h"
#include "kit/hosting/TextUtil.h"

namespace kvhost {

SignalSpec ParseSignalSpec(const std::string& text)
{
  const std::vector<std::string> parts = Split(text, ':');
  SignalSpec spec;
  const std::string& kind = parts[0];
  size_t maxParts = 2;
  if (kind == "sine") {
    spec.kind = SignalSpec::Kind::Sine;
    maxParts = 3;
  } else if (kind == "impulse") {
    spec.kind = SignalSpec::Kind::Impulse;
    // A bare "impulse" is full scale, 10^(0/20) = 1.0, instead of the struct's -18 dBFS default.
    spec.levelDbfs = 0.0;
  } else if (kind == "noise") {
    spec.kind = SignalSpec::Kind::Noise;
  } else if (kind == "silence") {
    spec.kind = SignalSpec::Kind::Silence;
    maxParts = 1;
  } else {
    throw HostError("unknown signal '" + text + "' (sine[:HZ[:DBFS]], impulse[:DBFS], noise[:DBFS], silence)");
  }
  if (parts.size() > maxParts) throw HostError("too many values in signal '" + text + "'");
  // The index is not checked here, so callers test parts.size() first. An empty field, as in
  // "sine::-6", is refused as a bad number.
  const auto number = [&](size_t i) {
    double v = 0.0;
    if (!ParseNumber(parts[i], v)) throw HostError("bad number '" + parts[i] + "' in signal '" + text + "'");
    return v;
  };
  if (spec.kind == SignalSpec::Kind::Sine) {
    if (parts.size() > 1) spec.frequency = number(1);
    if (parts.size() > 2) spec.levelDbfs = number(2);
    if (spec.frequency <= 0.0) throw HostError("sine frequency must be above 0 Hz");
  } else if (parts.size() > 1) {
    spec.levelDbfs = number(1);
  }
  if (spec.levelDbfs > 24.0) throw HostError("signal level above +24 dBFS");
  return spec;
}

AudioBuffer MakeSignal(const SignalSpec& spec, int numChannels, int64_t numFrames, double sampleRate)
{
  AudioBuffer buffer(numChannels, numFrames, sampleRate);
  // Must come before channels[0] is taken, which does not exist in a buffer without channels.
  if (numChannels < 1 || numFrames < 1) return buffer;
  std::vector<float>& first = buffer.channels[0];
  const double amplitude = std::pow(10.0, spec.levelDbfs / 20.0);
  switch (spec.kind) {
    case SignalSpec::Kind::Sine: {
      const double step = 2.0 * std::numbers::pi * spec.frequency / sampleRate;
      for (int64_t i = 0; i < numFrames; ++i) first[size_t(i)] = float(amplitude * std::sin(step * double(i)));
      break;
    }
    case SignalSpec::Kind::Impulse: first[0] = float(amplitude); break;
    case SignalSpec::Kind::Noise: {
      // The seed must not be zero: xorshift would then yield zero for ever.
      uint32_t state = 0x12345678u;  // xorshift32
      for (int64_t i = 0; i < numFrames; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 4294967295, so the quotient ends at 2 and the sample lies
        // between -amplitude and +amplitude.
        first[size_t(i)] = float(amplitude * (double(state) / 2147483647.5 - 1.0));
      }
      break;
    }
    case SignalSpec::Kind::Silence: break;
  }
  for (int c = 1; c < numChannels; ++c) buffer.channels[size_t(c)] = first;
  return buffer;
}

}  // namespace kvhost
