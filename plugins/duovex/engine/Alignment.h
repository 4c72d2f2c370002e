#pragma once
// Finds where a version file's material lines up with the reference: the onset envelopes are cross-correlated over
// +-30 s (coarse, judged for reliability), then a reliable match is refined to the sample on transients of the
// audio itself. Stateless; runs on the user-interface thread.
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace kelvara {

struct AlignmentResult {
  int32_t status = 0;  // 0 none, 1 uncertain, 2 sure
  double offset = 0.0;  // seconds by which the version comes later
  double correlation = 0.0;
  double contrast = 0.0;
  int32_t agreeingThirds = 0;
};

// What the alignment reads of a prepared file.
struct OnsetView {
  double step = 0.01;
  const std::array<std::vector<float>, 6>* envelopes = nullptr;
};

AlignmentResult AlignOnsets(const OnsetView& reference, const OnsetView& version, double maxLagSeconds);

// 2L + 1 standardised scores; entry L + k scores version lag k.
std::vector<double> OnsetCrossCorrelation(const std::vector<float>& a, const std::vector<float>& b, int64_t maxLag,
                                          double exponent);

// Mean Pearson correlation of the six envelope pairs over reference frames [first, end) at lag; -1 when none counts.
double OnsetCorrelation(const OnsetView& reference, const OnsetView& version, int64_t first, int64_t end, int64_t lag);

double RefineOffset(const std::vector<float>& refLeft, const std::vector<float>& refRight,
                    const std::vector<float>& verLeft, const std::vector<float>& verRight, double fs,
                    double coarseOffset, double radiusSeconds);

}  // namespace kelvara
