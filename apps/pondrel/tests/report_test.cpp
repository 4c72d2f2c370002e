/*
 * Pins the exact text of a report's JSON and the file name shown for a path. The JSON is compared
 * as one string, so member order, spacing and number form all count, and parsing it again shows
 * that the values survive.
 */
#include "report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace pondrel {
namespace {

TEST(PondrelReportJson, MembersInOrderWithNullsAndShortestNumbers) {
  LoudnessReport report;
  report.file_name = "Mix \"final\"\\v2\n.wav";
  report.integrated = -23.04;
  report.lra = std::nullopt;
  report.true_peak = std::numeric_limits<double>::infinity();  // non-finite values are written as null
  report.sample_peak = -0.5;
  report.max_short_term = std::nullopt;
  report.max_momentary = -12.25;
  // Widened to double, -23.1f is about -23.1000004, so the curve has to be written with the
  // shortest digits of a float to read -23.1.
  report.curve = {-60.0f, -23.1f, 0.1f};
  report.sample_rate = 44100;
  report.channels = 2;
  report.duration_secs = 0.3;
  EXPECT_EQ(to_json(report),
            R"({"file_name":"Mix \"final\"\\v2\n.wav","integrated":-23.04,"lra":null,"true_peak":null,)"
            R"("sample_peak":-0.5,"max_short_term":null,"max_momentary":-12.25,"curve":[-60,-23.1,0.1],)"
            R"("sample_rate":44100,"channels":2,"duration_secs":0.3})");
  const auto parsed = nlohmann::json::parse(to_json(report));
  EXPECT_EQ(parsed["file_name"], report.file_name);
  EXPECT_FLOAT_EQ(parsed["curve"][1].get<float>(), -23.1f);
}

TEST(PondrelReportJson, ControlCharactersAreEscaped) {
  LoudnessReport report;
  // The search below stops before \x7f, so the parse alone checks that this byte survives, however
  // it is written.
  report.file_name = std::string("a\x01<b>&\x7f", 7);
  const auto text = to_json(report);
  EXPECT_NE(text.find(R"("a\u0001<b>&)"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(text)["file_name"], report.file_name);
}

TEST(PondrelFileName, LastComponentAsValidText) {
  struct Case {
    std::string path;
    std::string expected;
  };
  // Each byte of ED A0 80 gets its own U+FFFD, three in all, and the lone lead byte C3 gets one.
  const Case cases[] = {
      {"/home/anna/Musik/Lied.flac", "Lied.flac"},
      {"Lied.flac", "Lied.flac"},
      {"/home/anna/Ünïcode – Mix.wav", "Ünïcode – Mix.wav"},
      {"/tmp/bad\xff\xfename.wav", "bad\xEF\xBF\xBD\xEF\xBF\xBDname.wav"},
      {"/tmp/cut\xC3", "cut\xEF\xBF\xBD"},
      {"/tmp/surrogate\xED\xA0\x80.wav", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.wav"},
      {"/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(display_file_name(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace pondrel
