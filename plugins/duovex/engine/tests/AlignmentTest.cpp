/*
 * Checks how the lag between two recordings is found: coarsely from their onset envelopes, then to
 * the sample from the audio itself. SetUpTestSuite builds one pair of channels and its prepared
 * reference, which the fixture's tests share and only read. Delayed makes a version with a known
 * lag and Align runs both steps in order, so the result can be compared with the lag that was
 * built in. Other tests pass input that a step must refuse, and the last one tries the correlation
 * alone on short spike trains.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Alignment.h"
#include "AnalysisPreparedFile.h"
#include "AnalysisSignals.h"

namespace {

using namespace kelvara;

constexpr uint32_t kRate = 48000;

// A 20 s transient-rich reference, prepared once for every test.
class AlignmentTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    left = duovex_test::Transients(20 * kRate, kRate, 7);
    right = duovex_test::Transients(20 * kRate, kRate, 8);
    reference = PrepareDecoded("ref.wav", duovex_test::Stereo(left, right, kRate), kRate);
  }
  static void TearDownTestSuite() { reference.reset(); }

  // Puts frames zeros before the first keep samples of both channels. keep may not exceed the
  // 960000 samples of left, or the iterators run past its end.
  static std::shared_ptr<const PreparedFile> Delayed(size_t frames, size_t keep)
  {
    std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
    l.insert(l.end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(keep));
    r.insert(r.end(), right.begin(), right.begin() + static_cast<std::ptrdiff_t>(keep));
    return PrepareDecoded("ver.wav", duovex_test::Stereo(std::move(l), std::move(r), kRate), kRate);
  }

  static AlignmentResult Align(const PreparedFile& ref, const PreparedFile& ver)
  {
    AlignmentResult a = AlignOnsets({ref.onsetStepSeconds, &ref.onsetEnvelopes},
                                    {ver.onsetStepSeconds, &ver.onsetEnvelopes}, 30.0);
    // Status 0 means no lag was found, so there is nothing to refine and the offset stays as
    // AlignOnsets left it.
    if (a.status != 0)
      a.offset = RefineOffset(ref.source->left, ref.source->right, ver.source->left, ver.source->right, kRate,
                              a.offset, 0.012);
    return a;
  }

  static inline std::vector<float> left, right;
  static inline std::shared_ptr<const PreparedFile> reference;
};

TEST_F(AlignmentTest, FileAgainstItselfIsSureAtZero)
{
  const AlignmentResult a = Align(*reference, *reference);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.offset, 0.0);
  EXPECT_NEAR(a.correlation, 1.0, 1e-6);
  EXPECT_EQ(a.agreeingThirds, 3);
}

TEST_F(AlignmentTest, SilenceInFrontIsFoundToTheSample)
{
  // 72000 zeros are 1.5 s at 48 kHz. The envelope search alone may miss by 10 ms, or 480 samples;
  // after refinement the offset must hit 72000 exactly.
  const auto version = Delayed(kRate * 3 / 2, left.size());
  const AlignmentResult coarse = AlignOnsets({reference->onsetStepSeconds, &reference->onsetEnvelopes},
                                             {version->onsetStepSeconds, &version->onsetEnvelopes}, 30.0);
  EXPECT_NEAR(coarse.offset, 1.5, 0.01);
  const AlignmentResult a = Align(*reference, *version);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.offset * kRate, 72000.0);
}

TEST_F(AlignmentTest, ShortOrFeaturelessFilesAreNotAligned)
{
  const auto shortFile = PrepareDecoded(
      "s.wav", duovex_test::Stereo(std::vector<float>(left.begin(), left.begin() + 5 * kRate),
                                   std::vector<float>(right.begin(), right.begin() + 5 * kRate), kRate),
      kRate);
  EXPECT_EQ(Align(*reference, *shortFile).status, 0);

  const std::vector<float> silence(10 * kRate, 0.0f);
  const auto silent = PrepareDecoded("q.wav", duovex_test::Stereo(silence, silence, kRate), kRate);
  const AlignmentResult a = Align(*reference, *silent);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.offset, 0.0);
}

TEST_F(AlignmentTest, MismatchedStepsAndBadLagsAreRefused)
{
  const OnsetView ref{reference->onsetStepSeconds, &reference->onsetEnvelopes};
  EXPECT_EQ(AlignOnsets(ref, {0.02, &reference->onsetEnvelopes}, 30.0).status, 0);
  EXPECT_EQ(AlignOnsets(ref, ref, std::nan("")).status, 0);
  EXPECT_EQ(AlignOnsets(ref, ref, -1.0).status, 0);
  EXPECT_EQ(AlignOnsets({0.0, &reference->onsetEnvelopes}, ref, 30.0).status, 0);
}

TEST_F(AlignmentTest, RefinementKeepsTheCoarseOffsetWhenItCannotWork)
{
  const std::vector<float> tiny(4000, 0.1f);
  EXPECT_EQ(RefineOffset(tiny, tiny, left, right, kRate, 0.37, 0.012), 0.37);
  // An offset of 0.02 s leaves 5.98 s of overlap from 6 s of audio, just short of the 6 s that
  // three spans need.
  const std::vector<float> l(left.begin(), left.begin() + 6 * kRate), r(right.begin(), right.begin() + 6 * kRate);
  EXPECT_EQ(RefineOffset(l, r, l, r, kRate, 0.02, 0.012), 0.02);  // under three 2-s spans
  // NaN is unequal to itself, so EXPECT_EQ could not check that it comes back.
  EXPECT_TRUE(std::isnan(RefineOffset(left, right, left, right, kRate, std::nan(""), 0.012)));
}

TEST(OnsetCrossCorrelationTest, PeakSitsAtTheLagAndShortInputsGiveZeros)
{
  std::vector<float> a(200, 0.0f), b(200, 0.0f);
  for (size_t i = 7; i < 200; i += 23) a[i] = 1.0f + static_cast<float>(i % 5);
  for (size_t i = 0; i + 4 < 200; ++i) b[i + 4] = a[i];
  // With a largest lag of 10 the result has 2 * 10 + 1 entries and lag 0 sits at index 10. b
  // repeats a four places later, so the peak belongs at index 14.
  const auto z = OnsetCrossCorrelation(a, b, 10, 0.9);
  ASSERT_EQ(z.size(), 21u);
  EXPECT_EQ(std::max_element(z.begin(), z.end()) - z.begin(), 10 + 4);
  const auto none = OnsetCrossCorrelation({1.0f}, b, 3, 0.9);
  EXPECT_EQ(none, std::vector<double>(7, 0.0));
}

}  // namespace
