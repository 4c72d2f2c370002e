/*
 * Turns listening settings into band edges, a magnitude curve and a partitioned kernel, and
 * separately runs recursive crossovers sample by sample. MakeFirKernel samples FilterGain, which
 * takes its edges from FilterBandEdges; both clean the settings on entry, so raw ones may be
 * passed. BandFilter uses none of that: AddCrossover computes sections from the rate held at that
 * moment, so the rate is set first, and Process then carries their state along.
 */
#include "FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ComplexFft.h"

namespace kelvara {
namespace {

// Hand-made or damaged settings must not reach the design as NaN or nonsense edges.
ListeningFilterSettings Sanitised(const ListeningFilterSettings& s)
{
  ListeningFilterSettings out = s;
  const ListeningFilterSettings defaults;
  if (!std::isfinite(out.frequency)) out.frequency = defaults.frequency;
  // The NaN test has to come first, because clamp would let NaN through.
  out.frequency = std::clamp(out.frequency, 20.0, 20000.0);
  for (size_t i = 0; i < out.edges.size(); ++i)
    if (!std::isfinite(out.edges[i]) || out.edges[i] <= 0.0) out.edges[i] = defaults.edges[i];
  out.slope = std::clamp(out.slope, 12, 48);
  return out;
}

}  // namespace

bool FilterIsOn(const ListeningFilterSettings& s)
{
  // The cast makes a negative band a huge number, so one comparison rejects both ends; mode 3
  // ignores the band.
  return s.mode != 0 && (s.mode == 3 || static_cast<uint32_t>(s.band) <= 5u);
}

int32_t FilterKernelLength(double rate)
{
  // The 0.99 leaves a margin: 48.1 kHz needs 8126 and keeps 8192 taps, while 96 kHz needs 16220
  // and gets 16384.
  const double needed = std::floor(rate / 48000.0 * 8192.0 * 0.99);
  int32_t n = 8192;
  while (n < needed && n < (1 << 20)) n *= 2;
  return n;
}

void FilterBandEdges(const ListeningFilterSettings& raw, double rate, double& low, double& high)
{
  const ListeningFilterSettings s = Sanitised(raw);
  if (s.mode == 3) {
    low = s.frequency / 2.0;
    high = s.frequency * 2.0;
    return;
  }
  const int b = std::clamp(s.band, 0, 5);
  // Edge b - 1 separates band b - 1 from band b; the lowest band has no lower edge.
  low = b == 0 ? 0.0 : s.edges[static_cast<size_t>(b - 1)];
  high = b == 5 ? rate / 2.0 : s.edges[static_cast<size_t>(b)];
}

double FilterGain(const ListeningFilterSettings& raw, double rate, double frequency)
{
  const ListeningFilterSettings s = Sanitised(raw);
  double L, H;
  FilterBandEdges(s, rate, L, H);
  // Each 6 dB per octave adds 1 to the exponent. Slope 24 gives t = 4: the gain is 0.5 at the edge
  // and 1/17 an octave beyond it.
  const double t = s.slope / 6.0;
  // Keeps L / x finite for the bin at 0 Hz.
  const double x = std::max(0.001, frequency);
  // 1 / (1 + (L/x)^t) is v / (1 + v) with v = (x/L)^t, without inf / inf for a tiny edge.
  const double highPass = L <= 0.0 ? 1.0 : L >= rate / 2.0 ? 0.0 : 1.0 / (1.0 + std::pow(L / x, t));
  const double lowPass = H >= rate / 2.0 ? 1.0 : 1.0 / (1.0 + std::pow(x / H, t));
  const double g = highPass * lowPass;
  return s.mode == 2 ? 1.0 - g : g;
}

std::shared_ptr<FirKernel> MakeFirKernel(const ListeningFilterSettings& settings, double rate)
{
  auto kernel = std::make_shared<FirKernel>();
  kernel->settings = settings;
  const int32_t N = FilterKernelLength(rate);
  std::vector<std::complex<double>> bins(static_cast<size_t>(N));
  for (int32_t i = 0; i <= N / 2; ++i) {
    const double g = FilterGain(settings, rate, i * rate / N);
    bins[static_cast<size_t>(i)] = g;
    // Mirrored bins make the impulse response real; bins 0 and N / 2 have no partner.
    if (i > 0 && i < N / 2) bins[static_cast<size_t>(N - i)] = g;
  }
  ComplexFft(static_cast<uint64_t>(N)).Transform(bins.data(), true);

  std::vector<double> taps(static_cast<size_t>(N));
  for (int32_t n = 0; n < N; ++n) {
    const double w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (N - 1)) +
                     0.08 * std::cos(4.0 * std::numbers::pi * n / (N - 1));
    // The response peaks at index 0; the rotation moves the peak to tap N / 2, where the window is
    // near 1, so the cut ends fall where it is near 0.
    taps[static_cast<size_t>(n)] = w * bins[static_cast<size_t>((n + N / 2) % N)].real();
  }

  kernel->partitions = N / kFilterPartition;
  kernel->spectra.assign(static_cast<size_t>(kernel->partitions) * kFilterFft, {});
  const ComplexFft partitionFft(kFilterFft);
  std::vector<std::complex<double>> spectrum(kFilterFft);
  for (int32_t j = 0; j < kernel->partitions; ++j) {
    // The upper 512 values must be zero again for each partition, leaving room for the
    // overlap-save convolution.
    std::fill(spectrum.begin(), spectrum.end(), std::complex<double>{});
    for (int32_t k = 0; k < kFilterPartition; ++k)
      spectrum[static_cast<size_t>(k)] = taps[static_cast<size_t>(j * kFilterPartition + k)];
    partitionFft.Transform(spectrum.data(), false);
    std::complex<float>* stored = &kernel->spectra[static_cast<size_t>(j) * kFilterFft];
    for (int32_t k = 0; k < kFilterFft; ++k) stored[k] = std::complex<float>(spectrum[static_cast<size_t>(k)]);
  }
  return kernel;
}

void BandFilter::AddCrossover(bool highPass, double frequency)
{
  if (count + 2 > 4) return;
  double f = std::isfinite(frequency) ? frequency : 1000.0;
  f = std::max(std::min(f, 0.45 * rate), 10.0);
  const double w = 2.0 * std::numbers::pi * f / rate;
  // This is sin(w) / 2Q with the Butterworth Q of 1 / sqrt(2). One section is 3 dB down at the
  // crossover, the pair 6 dB.
  const double alpha = std::sin(w) / std::numbers::sqrt2;
  const double a0 = 1.0 + alpha;
  BiquadSection s;
  if (highPass) {
    s.b0 = s.b2 = (1.0 + std::cos(w)) / 2.0 / a0;
    s.b1 = -(1.0 + std::cos(w)) / a0;
  } else {
    s.b0 = s.b2 = (1.0 - std::cos(w)) / 2.0 / a0;
    s.b1 = (1.0 - std::cos(w)) / a0;
  }
  s.a1 = -2.0 * std::cos(w) / a0;
  s.a2 = (1.0 - alpha) / a0;
  // Each channel gets its own copies, since a section also holds its filter state.
  for (auto& channel : sections) {
    channel[static_cast<size_t>(count)] = s;
    channel[static_cast<size_t>(count + 1)] = s;
  }
  count += 2;
}

double BandFilter::Process(int channel, double x)
{
  for (int i = 0; i < count; ++i) {
    BiquadSection& f = sections[static_cast<size_t>(channel)][static_cast<size_t>(i)];
    const double y = f.b0 * x + f.z1;
    // z1 takes the old z2, so it is updated first, and x is replaced only after both.
    f.z1 = f.b1 * x - f.a1 * y + f.z2;
    f.z2 = f.b2 * x - f.a2 * y;
    x = y;
  }
  return x;
}

}  // namespace kelvara
