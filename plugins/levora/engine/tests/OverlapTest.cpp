// Overlaps between band spectra, the UNMASK band a suggestion adds and takes away, and the band curve.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Overlap.h"

namespace {

using namespace levora;

// Bands left out of the list stay at -10 dB, low enough not to count. Two spectra that both rest
// there match exactly, yet the tests below expect only the listed bands to be shared.
BandSpectrum Spectrum(std::initializer_list<std::pair<int, float>> bands)
{
  BandSpectrum s;
  s.fill(-10.0f);
  for (const auto& [k, v] : bands) s[size_t(k)] = v;
  return s;
}

TEST(LevoraOverlap, SharedBandsAndFamilies)
{
  const std::vector<BandSpectrum> spectra = {
      Spectrum({{10, 5}, {11, 5}, {12, 5}, {14, 5}}),
      Spectrum({{10, 8}, {11, 3}, {12, 20}, {14, 9}}),  // band 12 differs by 15 dB
      Spectrum({{10, 5}, {11, 5}, {12, 5}, {14, 5}}),
  };
  // Track 0 is compared with the others, most shared bands first. Track 2 matches in all four
  // bands. Track 1 keeps 10, 11 and 14, so its range still runs from 10 to 14 across the gap.
  const std::vector<Overlap> o = BandSpectra::FindOverlaps(spectra, 0, nullptr);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].other, 2);
  EXPECT_EQ(o[0].sharedBands, 4);
  EXPECT_EQ(o[1].sharedBands, 3);
  EXPECT_EQ(o[1].firstBand, 10);
  EXPECT_EQ(o[1].lastBand, 14);
  // Track 1 has four bands that count and three are shared: 3 / 4 = 0.75.
  EXPECT_EQ(BandSpectra::OverlapShare(spectra, nullptr)[1], 0.75f);

  const std::vector<int32_t> groups = {1, 0, 1};  // 0 and 2 are one family
  EXPECT_EQ(BandSpectra::FindOverlaps(spectra, 0, &groups).size(), 1u);
  // With its only partner in the same family a track shares nothing. A spectrum with no band that
  // counts must also give 0, not a division by zero.
  const std::vector<int32_t> pair = {1, 1};
  EXPECT_EQ(BandSpectra::OverlapShare({spectra[0], spectra[2]}, &pair)[0], 0.0f);
  EXPECT_EQ(BandSpectra::OverlapShare({Spectrum({})}, nullptr)[0], 0.0f);
}

TEST(LevoraOverlap, SuggestionTogglesTheUnmaskBandAndDropsTheReverse)
{
  auto reg = std::make_unique<Registry>();
  const int view = reg->Register(), other = reg->Register();
  std::map<int, eq::State> applied;
  // Each state goes back into the registry as well as the map, so that the second call finds the
  // band the first one added and can take it away.
  const eq::ApplyState apply = [&](int slot, const eq::State& s) {
    applied[slot] = s;
    reg->WriteEqState(slot, s);
  };
  eq::State viewState;
  viewState.bands[0] = {.used = true, .dynamic = true, .sourceSlot = other, .unmask = true};
  // The edges lie half a third octave (a factor of 1.1225) outside the 315 and 794 Hz bands. Their
  // geometric mean is about 500 Hz, the centre expected below.
  const OverlapEntry entry{other, false, float(315.0 / 1.1225), float(794.0 * 1.1225)};

  eq::AddUnmaskBandForOverlap(*reg, view, viewState, entry, apply);
  const eq::Band& b = applied.at(other).bands[0];
  EXPECT_TRUE(b.used && b.dynamic && b.unmask);
  EXPECT_EQ(b.sourceSlot, view);
  EXPECT_NEAR(b.frequencyHz, 500.0f, 2.0f);
  EXPECT_NEAR(b.q, 0.819f, 0.005f);  // 1.66 octaves wide
  EXPECT_FALSE(applied.at(view).bands[0].used);  // the reverse duck is gone

  eq::AddUnmaskBandForOverlap(*reg, view, applied.at(view), entry, apply);
  EXPECT_FALSE(applied.at(other).bands[0].used);

  // A single band's width still gets a third of an octave: Q 4.
  applied.clear();
  eq::AddUnmaskBandForOverlap(*reg, view, eq::State{}, {other, false, 1000.0f, 1000.0f}, apply);
  EXPECT_FLOAT_EQ(applied.at(other).bands[0].q, 4.0f);

  // With every band in use there is no room for another, so nothing may be applied. The state is
  // written straight to the registry to keep the map empty.
  eq::State full;
  for (eq::Band& band : full.bands) band.used = true;
  reg->WriteEqState(other, full);
  applied.clear();
  eq::AddUnmaskBandForOverlap(*reg, view, eq::State{}, entry, apply);
  EXPECT_TRUE(applied.empty());
  eq::AddUnmaskBandForOverlap(*reg, view, eq::State{}, {other, true, 100.0f, 200.0f}, apply);
  eq::AddUnmaskBandForOverlap(*reg, view, eq::State{}, {300, false, 100.0f, 200.0f}, apply);
  EXPECT_TRUE(applied.empty());
}

// Each level equals its band index, so a result reads as a position on the band axis. Band 15 sits
// at 1 kHz, and a sixth of an octave above it is half a band: 15.5.
TEST(LevoraOverlap, BandCurve)
{
  float levels[28];
  for (int i = 0; i < 28; ++i) levels[i] = float(i);
  EXPECT_FLOAT_EQ(InterpolateBandCurve(levels, 1000.0f), 15.0f);
  EXPECT_NEAR(InterpolateBandCurve(levels, 1000.0f * std::pow(2.0f, 1.0f / 6.0f)), 15.5f, 1e-4f);
  // Below band 0 the curve falls 6 dB per band.
  EXPECT_LT(InterpolateBandCurve(levels, 20.0f), 0.0f);
}

}  // namespace
