#pragma once
// The measurement of one file as the front end receives it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondrel {

struct LoudnessReport {
  std::string file_name;
  std::optional<double> integrated;      // LUFS
  std::optional<double> lra;             // LU
  std::optional<double> true_peak;       // dBTP
  std::optional<double> sample_peak;     // dBFS
  std::optional<double> max_short_term;  // LUFS
  std::optional<double> max_momentary;   // LUFS
  std::vector<float> curve;              // LUFS, at most 600 points
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  double duration_secs = 0.0;
};

// Compact JSON with the members in their fixed order; numbers in the shortest form that reads back to the
// same value (32-bit for the curve), missing or non-finite values as null.
std::string to_json(const LoudnessReport& report);

// Last component of a path as valid UTF-8 (bad bytes become U+FFFD); empty when there is none.
std::string display_file_name(const std::string& path);

}  // namespace pondrel
