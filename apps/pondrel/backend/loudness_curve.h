#pragma once
// The loudness curve of one file: a point every 100 ms of audio while it is measured, reduced to at most
// 600 points for the front end, plus the largest momentary and short-term loudness seen at those points.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pondrel {

inline constexpr float kCurveFloor = -60.0f;
inline constexpr std::size_t kReducedCurveLength = 600;

// What the sampler asks the meter; an empty optional stands for a meter error.
struct LoudnessProbe {
  std::function<std::optional<double>()> momentary;
  std::function<std::optional<double>()> shortTerm;
};

class CurveSampler {
public:
  explicit CurveSampler(std::uint32_t sampleRate);

  // Called after every block fed to the meter; takes a point when 100 ms of audio have passed since the last.
  void afterBlock(std::uint64_t frames, const LoudnessProbe& meter);

  const std::vector<float>& points() const { return points_; }
  std::vector<float> takePoints() { return std::move(points_); }
  std::uint64_t totalFrames() const { return totalFrames_; }
  double maxMomentary() const { return maxMomentary_; }
  double maxShortTerm() const { return maxShortTerm_; }

private:
  std::uint64_t pointInterval_;
  std::uint64_t momentaryPhase_;
  std::uint64_t totalFrames_ = 0;
  std::uint64_t framesSincePoint_ = 0;
  double maxMomentary_;
  double maxShortTerm_;
  std::vector<float> points_;
};

// Returns the points unchanged when there are at most 600, else exactly 600 bucket maxima (never below -60).
std::vector<float> reduce_curve(std::vector<float> points);

}  // namespace pondrel
