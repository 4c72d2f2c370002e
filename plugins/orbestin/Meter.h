#pragma once
// The meter values the plug-in publishes after every block and the editor polls.
#include <atomic>

namespace vrenn {

struct Meter {
  double correlation = 0.0;  // -1 .. +1; 0 without signal
  double balance = 0.0;      // right minus left in dB, -60 .. +60; 0 without signal
  double peak = 0.0;         // decaying linear output peak
  bool hasSignal = false;
};

// Shared between the audio thread (Store) and the editor (Load): each field is its own relaxed atomic, so a reader
// may combine fields of neighbouring blocks.
class SharedMeter {
public:
  void Store(const Meter& m)
  {
    mCorrelation.store(m.correlation, std::memory_order_relaxed);
    mBalance.store(m.balance, std::memory_order_relaxed);
    mPeak.store(m.peak, std::memory_order_relaxed);
    mHasSignal.store(m.hasSignal, std::memory_order_relaxed);
  }
  Meter Load() const
  {
    Meter m;
    m.correlation = mCorrelation.load(std::memory_order_relaxed);
    m.balance = mBalance.load(std::memory_order_relaxed);
    m.peak = mPeak.load(std::memory_order_relaxed);
    m.hasSignal = mHasSignal.load(std::memory_order_relaxed);
    return m;
  }

private:
  std::atomic<double> mCorrelation{0.0}, mBalance{0.0}, mPeak{0.0};
  std::atomic<bool> mHasSignal{false};
};

// Correlation and balance from the engine's smoothed energies, cross product and peak.
Meter MeterFromEnergies(double eL, double eR, double eLR, double peak);

}  // namespace vrenn
