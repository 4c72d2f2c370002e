#pragma once
// The delay range of the per-channel delay: a fixed latency of 10 ms lets a channel play early by up to that much.
#include <cstdint>

namespace kelvara {

constexpr int kMaxParamDelay = 192000;  // samples
constexpr int kMaxLatency = 8192;       // samples

// floor(10 ms) in samples, 0 .. 8192; a rate that is not finite and positive counts as 48 kHz.
int LatencyForSampleRate(double sampleRate);

// A delay parameter value in whole samples within -latency .. 192000 (halves away from zero); not finite gives 0.
int64_t ClampDelay(double delay, double sampleRate);

// 10 ms in samples, rounded half away from zero (the Haas presets' delay).
int64_t TenMilliseconds(double sampleRate);

}  // namespace kelvara
