#pragma once
// Float helpers for the per-cell loops of the spectrum curves and the module pictures, written so the compiler
// turns those loops into vector code. With the project's flags it keeps a float comparison (min, max, clamp) as a
// branch and then leaves the whole loop scalar, so these clamp and compare through the bits with integer
// operations instead, and the exponential is a polynomial rather than a library call.
#include <bit>
#include <cstdint>

#include "kit/core/CpuClones.h"

// Marks a function whose loops run in wider vectors where the processor has them (chosen when the program
// starts). The arithmetic of each element is the same either way, so the results do not depend on the machine.
#define VECTOR_FLOAT_WIDE KV_CPU_CLONES("avx2", "default")

namespace vector_float {

// max(x, 0): negative values, -0 and NaNs with the sign bit set become +0.
inline float NonNegative(float x)
{
  const int32_t bits = std::bit_cast<int32_t>(x);
  return std::bit_cast<float>(bits & ~(bits >> 31));
}

// The larger of two values that are both at least +0 (their bits order as the values do).
inline float MaxNonNegative(float a, float b)
{
  const int32_t x = std::bit_cast<int32_t>(a), y = std::bit_cast<int32_t>(b);
  return std::bit_cast<float>(x > y ? x : y);
}

// a < b for values that are both at least +0.
inline bool LessNonNegative(float a, float b) { return std::bit_cast<int32_t>(a) < std::bit_cast<int32_t>(b); }

// x with its magnitude clamped to limit (finite, at least 0), keeping the sign; NaN becomes +-limit. The
// magnitudes compare as signed integers, which vector code does in one step.
inline float ClampMagnitude(float x, float limit)
{
  const int32_t bits = std::bit_cast<int32_t>(x), magnitude = bits & 0x7fffffff;
  const int32_t most = std::bit_cast<int32_t>(limit);
  return std::bit_cast<float>((bits & int32_t(0x80000000u)) | (magnitude < most ? magnitude : most));
}

// A value that is at least +0, set to 0 when below `floor`: fading cells stop before the slow subnormal range.
inline float FlushBelow(float x, float floor) { return LessNonNegative(x, floor) ? 0.0f : x; }

// e^x for |x| <= 87 within a few float roundings (relative error below 6e-7), never 0, infinite or subnormal, and
// e^0 exactly 1. e^x = 2^n e^r with |r| <= ln 2 / 2, ln 2 split in two so n ln 2 is exact; e^r = 1 + r + r^2 g(r)
// with g a cubic fitted at Chebyshev nodes.
inline float ExpInRange(float x)
{
  const int32_t n = int32_t(x * 1.44269504f + 128.5f) - 128;  // rounded to nearest; the offset keeps it positive
  const float whole = float(n);
  const float r = (x - whole * 0.693359375f) + whole * 2.12194440e-4f;
  const float g = ((8.357338280e-3f * r + 4.183477181e-2f) * r + 1.666663041e-1f) * r + 4.999974608e-1f;
  return ((r * r) * g + r + 1.0f) * std::bit_cast<float>(uint32_t(n + 127) << 23);
}

// e^x with x clamped to |x| <= 87. Not a number counts as -87: a corrupt level in dB turns into next to no power
// rather than a huge one.
inline float Exp(float x)
{
  // Chosen by a mask: the compiler does not vectorise a select between two floats.
  const int32_t nan = -int32_t((std::bit_cast<int32_t>(x) & 0x7fffffff) > 0x7f800000);
  return ExpInRange(std::bit_cast<float>((std::bit_cast<int32_t>(ClampMagnitude(x, 87.0f)) & ~nan) |
                                         (std::bit_cast<int32_t>(-87.0f) & nan)));
}

// e^-y for y >= +0, the same value as Exp(-y): the one clamp left is y to 87 (its bits order as the values do, and a
// NaN with the sign bit clear lands there too), so the hot loops of the glow pictures skip the general case's masks.
inline float ExpOfNegated(float y)
{
  const int32_t bits = std::bit_cast<int32_t>(y), most = std::bit_cast<int32_t>(87.0f);
  return ExpInRange(-std::bit_cast<float>(bits < most ? bits : most));
}

// An RGBA pixel as the word it is in memory (each value 0..255); a loop that writes whole words vectorises where
// four byte stores would not.
inline uint32_t PixelWord(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
  return std::endian::native == std::endian::little ? r | g << 8 | b << 16 | a << 24 : r << 24 | g << 16 | b << 8 | a;
}

}  // namespace vector_float
