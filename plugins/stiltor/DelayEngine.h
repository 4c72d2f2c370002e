#pragma once
// The per-channel delay's signal path: one ring per channel read at its own delay, with every change made
// inaudible (128-frame delay crossfades, polarity ramps through zero, bypass and mid/side fades). The owner hands in
// delays that already include the reported latency; the engine knows nothing of parameters or milliseconds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

class DelayEngine {
public:
  // Largest parameter delay (192000) plus largest latency (8192) plus one.
  static constexpr int kRingLength = 200193;
  static constexpr int kMaxDelay = kRingLength - 1;
  static constexpr int kFadeFrames = 128;

  DelayEngine() = default;

  // Sizes and clears both rings (allocating only the first time) and returns to the reset state, in which the next
  // Process jumps straight to its targets. Never during a block.
  void Reset();

  // Audio thread. inputs[c] and outputs[c] may be the same buffer. numChannels 0 .. 2.
  void Process(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
               int32_t totalDelayLeft, int32_t totalDelayRight, bool invertLeft, bool invertRight, bool bypass,
               int32_t latency, bool midSide);

  // Read-only views for tests.
  int32_t CurrentDelay(int channel) const { return currentDelay[std::size_t(channel)]; }
  int32_t FadeCount() const { return fadeCount; }
  double MidSideMix() const { return midSideMix; }

private:
  struct Targets {
    std::array<int32_t, 2> delay;
    std::array<double, 2> polarity;
    int32_t latency;
    double wet;
    double midSide;
    bool ms;
  };

  bool IsSteady(const Targets& t, int numChannels) const;
  void ProcessSteady(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                     const Targets& t);
  void ProcessSteadyMidSide(const double* const* inputs, double* const* outputs, int nFrames);
  void ProcessSteadyChannel(int channel, const double* input, double* output, int nFrames, int32_t delay,
                            double factor);
  bool OnlyFading(const Targets& t, int numChannels) const;
  void ProcessCrossfade(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                        const Targets& t);
  int RunBehind(int32_t delay) const;
  // `first` is the fade frame number (1 .. 128) of the run's first frame.
  void CrossfadeRun(int channel, double* output, int n, double first);
  void CrossfadeMidSideRun(double* left, double* right, int n, double first);
  void ProcessGeneral(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                      const Targets& t);

  // Ring position `delay` samples back from pos.
  static int32_t Back(int32_t pos, int32_t delay) { return pos >= delay ? pos - delay : pos - delay + kRingLength; }
  double At(int channel, int32_t delay) const
  {
    return rings[std::size_t(channel)][std::size_t(Back(writePos, delay))];
  }

  std::array<std::vector<double>, 2> rings;
  std::array<int32_t, 2> currentDelay{0, 0};
  std::array<int32_t, 2> targetDelay{0, 0};
  std::array<double, 2> polarityGain{1.0, 1.0};
  int32_t writePos = 0;
  int32_t fadeCount = 0;
  bool resetPending = true;
  double wetMix = 1.0;
  double midSideMix = 0.0;
};

}  // namespace kelvara
