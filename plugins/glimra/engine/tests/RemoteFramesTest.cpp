// The remote display's JSON: number formats, thinned spectra, both frame kinds byte for byte where it matters,
// the decimated loudness history, and the host-name rules of the addresses.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AnalysisState.h"
#include "RemoteAddress.h"
#include "RemoteFrames.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// AppendJsonNumber1 and AppendJsonNumber2 append to a string that may already hold text, so these
// wrappers start from an empty one and return just the digits of x.
std::string N1(double x)
{
  std::string s;
  AppendJsonNumber1(s, x);
  return s;
}
std::string N2(double x)
{
  std::string s;
  AppendJsonNumber2(s, x);
  return s;
}

// Whatever the process locale, numbers keep the point.
class DecimalCommaLocale : public ::testing::Test {
protected:
  // LC_ALL includes the numeric category, from which the printf family takes its decimal sign; a
  // comma there would break the JSON.
  void SetUp() override { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
  // setlocale acts on the whole process, so without this reset the later tests in the same binary
  // would run under the changed locale.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(DecimalCommaLocale, NumberFormats)
{
  // The one-decimal form turns values that round to -200.0 or lower into null, so -199.96 is null
  // but -199.9 is not; the two-decimal form has no such floor. Values that round to zero lose
  // their sign, and 5e9 is held at 1000000. The double 0.15 lies just below 0.15, so "%.1f" would
  // print 0.1; the expected 0.2 needs the scaled value 1.5 to be rounded, and -0.05 (scaled -0.5)
  // must round away from zero.
  const struct {
    double x;
    const char* one;
    const char* two;
  } cases[] = {
      {-14.04, "-14.0", "-14.04"}, {-0.04, "0.0", "-0.04"}, {-0.05, "-0.1", "-0.05"}, {3, "3.0", "3.00"},
      {0.5, "0.5", "0.50"},        {-1, "-1.0", "-1.00"},    {-0.004, "0.0", "0.00"},  {-199.9, "-199.9", "-199.90"},
      {-199.96, "null", "-199.96"}, {-240, "null", "-240.00"}, {kInf, "null", "null"}, {-kInf, "null", "null"},
      {kNaN, "null", "null"},      {5e9, "1000000.0", "1000000.00"}, {0.15, "0.2", "0.15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N1(c.x), c.one) << c.x;
    EXPECT_EQ(N2(c.x), c.two) << c.x;
  }
  std::string history;
  AppendJsonLevelHistory(history, {-200.0f, -23.04f, -250.0f, -199.9f});
  EXPECT_EQ(history, "[null,-23.0,null,-199.9]");
}

TEST(RemoteJson, StringsEscapeQuotesAndBlankControlBytes)
{
  std::string s;
  AppendJsonString(s, "a\"b\\c\x01\td\xC2\xB7");
  // Each control byte becomes one space, hence the two between c and d, while the UTF-8 bytes pass
  // through unchanged.
  EXPECT_EQ(s, "\"a\\\"b\\\\c  d\xC2\xB7\"");
}

TEST(RemoteJson, ThinSpectrum)
{
  // 48 kHz, N 4096: bin k at 11.72 k Hz; every band above Nyquist stays empty at 44.1 kHz.
  std::vector<float> bins(2049, -240.0f);
  bins[100] = -6.0f;
  const std::vector<double> t = ThinSpectrum(bins, 48000.0, 4096);
  ASSERT_EQ(t.size(), 160u);
  // Low bands fall between bin centres and are interpolated; the 1171.9 Hz bin sits in exactly one band.
  int hits = 0;
  // Exact comparison works because -6 has an exact float and double form. Around 1172 Hz a band is
  // about 51 Hz wide, more than four bins, so one band takes the peak as it is instead of
  // interpolating it.
  for (double v : t) hits += v == -6.0;
  EXPECT_EQ(hits, 1);
  // The lowest band is centred near 20.4 Hz, between bin 1 (11.7 Hz) and bin 2 (23.4 Hz), both at
  // -240.
  EXPECT_DOUBLE_EQ(t[0], -240.0);

  const std::vector<double> at441 = ThinSpectrum(std::vector<float>(2049, -50.0f), 44100.0, 4096);
  for (size_t i = 0; i < at441.size(); ++i) {
    // The range from 20 Hz to 20 kHz is split into 160 equal steps of the logarithm, and the added
    // 0.5 picks the middle of a step: band 0 is centred near 20.4 Hz.
    const double centre = 20.0 * std::exp((double(i) + 0.5) * std::log(1000.0) / 160.0);
    if (centre >= 22050.0)
      EXPECT_TRUE(std::isinf(at441[i])) << i;
    else
      EXPECT_DOUBLE_EQ(at441[i], -50.0) << i;
  }
  // In turn: too few bins for the FFT size, a zero rate, an FFT size of 1 and a NaN rate. None may
  // reach the band arithmetic as a divisor or an index.
  for (const auto& bad : {ThinSpectrum({-1.0f}, 48000, 4096), ThinSpectrum(bins, 0.0, 4096),
                          ThinSpectrum(bins, 48000, 1), ThinSpectrum(bins, kNaN, 4096)})
    for (double v : bad) EXPECT_TRUE(std::isinf(v));
}

TEST(RemoteJson, SilentStereoFrame)
{
  spectrum::Snapshot s;
  RemoteFrameSettings settings;
  settings.name = "studio \xC2\xB7 Plug-in :8470";
  const std::string json = WriteFullFrameJson(s, DecimatedHistory{}, -200.0f, -200.0f, settings, 7);
  // One null for each of the 160 bands ThinSpectrum returns, the comma going before every entry
  // but the first.
  std::string nulls160 = "[";
  for (int i = 0; i < 160; ++i) nulls160 += i ? ",null" : "null";
  nulls160 += "]";
  EXPECT_EQ(json,
            "{\"v\":1,\"seq\":7,\"name\":\"studio \xC2\xB7 Plug-in :8470\",\"sr\":48000,\"valid\":true,\"dropped\":0,"
            "\"loud\":{\"m\":null,\"s\":null,\"i\":null,\"lra\":null,\"tp\":null,\"maxM\":null,\"maxS\":null,"
            "\"target\":-14.0,\"targetName\":\"STREAM\",\"tpLimit\":-1.0,\"hist\":{\"sec\":0.0,\"m\":[],\"s\":[]}},"
            "\"fmt\":\"STEREO\",\"ch\":[{\"n\":\"L\",\"pk\":null,\"rms\":null,\"tp\":null,\"lfe\":false},"
            "{\"n\":\"R\",\"pk\":null,\"rms\":null,\"tp\":null,\"lfe\":false}],"
            "\"pairs\":[{\"a\":\"L\",\"b\":\"R\",\"c\":0.00,\"ok\":false}],\"vu\":[null,null],\"vuRef\":-18.0,"
            "\"spec\":{\"lo\":20,\"hi\":20000,\"speed\":1,\"tilt\":0.0,\"range\":90.0,\"l\":" +
                nulls160 + ",\"r\":" + nulls160 + "}}");
  // The event stream ends an event with a blank line and reads its data line by line, so a frame
  // has to stay on one line.
  EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST(RemoteJson, SurroundChannelsAndLevelFrame)
{
  spectrum::Snapshot s;
  s.surround.layout = 1;
  s.surround.channelCount = 6;
  for (int c = 0; c < 6; ++c) s.surround.peak[c] = s.surround.rms[c] = s.surround.truePeak[c] = -10.0 - c;
  // Now the highest true peak of the six, so the frame's own "tp" must be -0.5 rather than the
  // first channel's -10.
  s.surround.truePeak[5] = -0.5;
  s.surround.pairValid[0] = true;
  s.surround.pairCorrelation[0] = 0.5;
  s.vuL = -20.0;
  const std::string json = BuildLevelJson(s, 42);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(json.rfind("{\"v\":1,\"lv\":1,\"seq\":42,\"tp\":-0.5,\"fmt\":\"5.1\",\"ch\":[{\"n\":\"L\",\"pk\":-10.0,", 0),
            0u)
      << json;
  EXPECT_NE(json.find("{\"n\":\"LFE\",\"pk\":-13.0,\"rms\":-13.0,\"tp\":-13.0,\"lfe\":true}"), std::string::npos);
  EXPECT_NE(json.find("{\"n\":\"Rs\",\"pk\":-15.0,\"rms\":-15.0,\"tp\":-0.5,\"lfe\":false}],\"pairs\":["),
            std::string::npos);
  size_t pairs = 0;
  // Only pair objects open with "a"; channel objects open with "n", so this counts the pairs
  // alone.
  for (size_t at = json.find("{\"a\":"); at != std::string::npos; at = json.find("{\"a\":", at + 1)) ++pairs;
  EXPECT_EQ(pairs, 4u);
  EXPECT_NE(json.find("\"c\":0.50,\"ok\":true}"), std::string::npos);
  const std::string tail = "\"vu\":[-20.0,null]}";
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail);

  // A layout value out of range names the channels as stereo and has no name past them.
  s.surround.layout = 9;
  s.surround.channelCount = 3;
  const std::string odd = BuildLevelJson(s, 1);
  EXPECT_NE(odd.find("\"fmt\":\"STEREO\""), std::string::npos);
  EXPECT_NE(odd.find("{\"n\":\"\",\"pk\":-12.0"), std::string::npos);
}

TEST(RemoteJson, LoudnessTargetRows)
{
  // Fractions are cut off (1.9 gives row 1), values outside the table go to its nearest end, and
  // NaN, which has no defined conversion to an integer, gives the first row.
  const struct {
    double value;
    const char* name;
    double lufs;
  } cases[] = {{0, "STREAM", -14}, {1.9, "APPLE", -16}, {2, "EBU", -23}, {3, "ATSC", -24},
               {4, "CLUB", -8},    {5, "CUSTOM", -14},  {-3, "STREAM", -14}, {99, "CUSTOM", -14}, {kNaN, "STREAM", -14}};
  for (const auto& c : cases) {
    EXPECT_STREQ(LoudnessTargetRow(c.value).shortName, c.name) << c.value;
    EXPECT_EQ(LoudnessTargetRow(c.value).lufs, c.lufs);
  }
}

// Fills the ring as ticks arrive: it grows to capacity, then overwrites at ringPos, which from
// then on marks the oldest value. With 20 ticks and capacity 8 it holds ticks 12 to 19 and ringPos
// is 4, the slot of tick 12. Momentary values equal their tick number, so a result shows which
// ticks a group held; even ticks have a short-term value of -200, the floor.
LoudnessHistory MakeHistory(uint64_t ticks, size_t capacity)
{
  LoudnessHistory h;
  for (uint64_t t = 0; t < ticks; ++t) {
    const float m = float(t), s = t % 2 ? float(t) : -200.0f;
    if (h.momentary.size() < capacity) {
      h.momentary.push_back(m);
      h.shortTerm.push_back(s);
    } else {
      h.momentary[h.ringPos] = m;
      h.shortTerm[h.ringPos] = s;
      h.ringPos = (h.ringPos + 1) % capacity;
    }
    ++h.tickCount;
  }
  return h;
}

TEST(LoudnessHistoryDecimate, GroupsAlignedToTicks)
{
  // 10 ticks, 4 points: groups of 3 aligned to tick 0: {0,1,2} {3,4,5} {6,7,8} {9}.
  DecimatedHistory d = MakeHistory(10, 100).Decimate(0.0, 4);
  EXPECT_EQ(d.maxMomentary, (std::vector<float>{2, 5, 8, 9}));
  // Floor values are left out of the mean: {0,1,2} has only 1, and {3,4,5} averages 3 and 5 to 4.
  EXPECT_EQ(d.meanShortTerm, (std::vector<float>{1, 4, 7, 9}));
  // A tick lasts 0.1 s, and age runs from the group's middle to the newest end: {0,1,2} is centred
  // at 1.5 ticks, 8.5 before tick 10, so 0.85 s.
  EXPECT_EQ(d.age, (std::vector<float>{0.85f, 0.55f, 0.25f, 0.05f}));
  EXPECT_DOUBLE_EQ(d.span, 1.0);

  // The newest 0.5 s of a wrapped ring of 8: ticks 15..19, groups of 2 from tick 14.
  d = MakeHistory(20, 8).Decimate(0.5, 3);
  // The first group {14,15} reaches back past the window, so only 15 counts. Alignment to absolute
  // ticks keeps a group's members the same as new ticks arrive.
  EXPECT_EQ(d.maxMomentary, (std::vector<float>{15, 17, 19}));
  EXPECT_EQ(d.meanShortTerm, (std::vector<float>{15, 17, 19}));
  EXPECT_DOUBLE_EQ(d.span, 0.5);

  // Beyond four, groups grow by a quarter: 1000 values into 10 points.
  d = MakeHistory(1000, 2000).Decimate(0.0, 10);
  // One more than the 10 points asked for, as alignment can split off a partial group at the
  // start.
  EXPECT_LE(d.maxMomentary.size(), 11u);
  EXPECT_EQ(d.maxMomentary.back(), 999.0f);

  // No ticks at all, and zero points, which must not become a divisor.
  for (const DecimatedHistory& empty : {MakeHistory(0, 8).Decimate(10, 4), MakeHistory(5, 8).Decimate(1, 0)}) {
    EXPECT_TRUE(empty.maxMomentary.empty());
    EXPECT_EQ(empty.span, 0.0);
  }
}

TEST(RemoteAddress, NamesAndUrls)
{
  // The mDNS name is the first label plus ".local", not added twice. An underscore is not allowed
  // in a host name, so my_box gets no mDNS name but keeps its short one; an empty first label
  // gives neither.
  const struct {
    const char* host;
    const char* mdns;
    const char* shortName;
  } cases[] = {
      {"studio", "studio.local", "studio"},
      {"studio.example.org", "studio.local", "studio"},
      {"mac-mini.local", "mac-mini.local", "mac-mini"},
      {"my_box.lan", "", "my_box"},
      {".local", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MdnsNameOf(c.host), c.mdns) << c.host;
    EXPECT_EQ(ShortNameOf(c.host), c.shortName) << c.host;
  }
  RemoteDisplayAddress a;
  a.address = "192.168.1.20";
  a.hostName = "studio.local";
  // No port is set yet, so there is no URL to show even though the address is known.
  EXPECT_EQ(a.Url(), "");
  a.port = 8471;
  EXPECT_EQ(a.Url(), "http://192.168.1.20:8471");
  EXPECT_EQ(a.HostNameUrl(), "http://studio.local:8471");
  const std::string local = LocalIPv4Address();
  // The result may be empty on a machine without a network, but the wildcard address would be no
  // use to a phone trying to connect.
  EXPECT_NE(local, "0.0.0.0");
}

}  // namespace
