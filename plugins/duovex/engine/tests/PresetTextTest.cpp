// The preset text: reading line by line with its fall-backs, writing with 17 digits, the filter line, and both
// under a process locale with a decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "PresetText.h"

namespace {

using kelvara::FilterSettingsFromText;
using kelvara::FilterSettingsToText;
using kelvara::ListeningFilterSettings;
using kelvara::PresetState;

// Puts the magic line in front, so callers give only the key lines. A refused text is reported by
// EXPECT, since ASSERT cannot leave a function that returns a value; the caller then goes on with
// whatever the record holds.
PresetState ParseBody(const std::string& body)
{
  PresetState s;
  EXPECT_TRUE(PresetState::Parse("kelvara-duovex-preset 1\n" + body, s)) << body;
  return s;
}

TEST(PresetText, MagicLineDecidesAcceptance)
{
  // Only the leading "kelvara-duovex-preset" counts, to the letter: 7 or XYZ behind it is
  // accepted, while a capital K, a missing last "t" or a byte order mark in front is refused.
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {
      {"kelvara-duovex-preset 1", true},    {"kelvara-duovex-preset 7\n", true}, {"kelvara-duovex-presetXYZ\n", true},
      {"Kelvara-duovex-preset 1\n", false}, {"kelvara-duovex-prese", false},     {"", false},
      {"\xEF\xBB\xBFkelvara-duovex-preset 1\n", false},
  };
  for (const Case& c : cases) {
    PresetState s;
    // A marker for both outcomes: an accepted text clears it, since parsing starts from defaults,
    // and a refused one must leave the record as it was.
    s.referencePath = "untouched";
    EXPECT_EQ(PresetState::Parse(c.text, s), c.accepted) << c.text;
    EXPECT_EQ(s.referencePath, c.accepted ? "" : "untouched") << c.text;
  }
}

TEST(PresetText, OnlyTheMagicLineGivesDefaults)
{
  PresetState s;
  // Filled beforehand to show that parsing replaces the record instead of merging into it.
  s.banks = {{"x", {}}};
  s.offsets["p"] = 1;
  ASSERT_TRUE(PresetState::Parse("kelvara-duovex-preset 1\n", s));
  EXPECT_EQ(s, PresetState{});
}

TEST(PresetText, LineFallbacks)
{
  // The first bar ends the number, so a path may hold bars itself. "abc" reads as 0 and keeps its
  // line, while a line without a bar, or one with nan, is dropped.
  PresetState s = ParseBody("offset=0.5|C:\\a|b.wav\noffset=abc|x.wav\noffset=0.5\noffset=\noffset=nan|n.wav\n"
                            "offset=1e300|far.wav\noffset=-3600.5|back.wav\n"
                            "filetrim=inf|i.wav\nfiletrim=-3|t.wav\nfiletrim=1|t.wav\n");
  // Offsets past an hour are held there: they only ever point beyond the files' ends.
  EXPECT_EQ(s.offsets, (std::map<std::string, double>{
                           {"C:\\a|b.wav", 0.5}, {"x.wav", 0.0}, {"far.wav", 3600.0}, {"back.wav", -3600.0}}));
  // The infinite trim is dropped, and of two lines for the same path the later wins: -3, then 1,
  // leaves 1.
  EXPECT_EQ(s.fileTrims, (std::map<std::string, double>{{"t.wav", 1.0}}));

  // Reading stops at the first word that is not a finite number, and the cues from there on stay
  // at -1: in "1 x 3 4" the 3 and 4 are lost, and "1,5" gives 1 and stops at the comma.
  struct Cues {
    const char* line;
    std::array<double, 4> cues;
  } cues[] = {{"cues=1.5 2", {1.5, 2, -1, -1}},       {"cues=", {-1, -1, -1, -1}},
              {"cues=1 x 3 4", {1, -1, -1, -1}},      {"cues=  +1 -2e1 3 4 junk", {1, -20, 3, 4}},
              {"cues=1 nan 3 4", {1, -1, -1, -1}},    {"cues=1,5 2 3 4", {1, -1, -1, -1}}};
  for (const Cues& c : cues) EXPECT_EQ(ParseBody(std::string(c.line) + "\n").cues, c.cues) << c.line;

  // Unlike the cues, the two trims count only as a pair: "trim=3" leaves both at 0.
  struct Trim {
    const char* line;
    double a, b;
  } trims[] = {{"trim=3", 0, 0}, {"trim=3 -1.5", 3, -1.5}, {"trim=inf 1", 0, 0}, {"trim=", 0, 0}};
  for (const Trim& t : trims) {
    const PresetState r = ParseBody(std::string(t.line) + "\n");
    EXPECT_EQ(r.trimA, t.a) << t.line;
    EXPECT_EQ(r.trimB, t.b) << t.line;
  }

  // Values are matched with their case. One that is not known falls back to the default, so
  // "false" does not switch matching off, but "0" does.
  struct Switch {
    const char* line;
    bool matching;
    int basis;
    bool referencing;
  } switches[] = {{"matching=", true, 0, false},          {"matching=false", true, 0, false},
                  {"matching=0", false, 0, false},        {"basis=Momentary", true, 0, false},
                  {"basis=momentary", true, 2, false},    {"basis=short-term", true, 1, false},
                  {"mode=referencing", true, 0, true},    {"mode=Referencing", true, 0, false}};
  for (const Switch& c : switches) {
    const PresetState r = ParseBody(std::string(c.line) + "\n");
    EXPECT_EQ(r.matching, c.matching) << c.line;
    EXPECT_EQ(r.basis, c.basis) << c.line;
    EXPECT_EQ(r.referencing, c.referencing) << c.line;
  }
}

TEST(PresetText, BanksAndActiveBank)
{
  // A bankfile line belongs to the bank line before it, so x.wav, which has none, is dropped. An
  // empty bank line still opens a bank with an empty name, but an empty bankfile adds nothing.
  PresetState s = ParseBody("bankfile=x.wav\nbank=\nbankfile=\nbankfile=a.wav\nbank=Two\nactivebank=1\n");
  ASSERT_EQ(s.banks.size(), 2u);
  EXPECT_EQ(s.banks[0], (kelvara::Bank{"", {"a.wav"}}));
  EXPECT_EQ(s.activeBank, 1);
  EXPECT_TRUE(s.hasBankInfo);

  // An index without a bank behind it becomes -1, whether 2 of two banks, -7 or a number too large
  // for an int; "x" reads as 0. The activebank line alone is enough to set hasBankInfo.
  struct Case {
    const char* body;
    int active;
  } cases[] = {{"bank=a\nbank=b\nactivebank=2\n", -1}, {"bank=a\nactivebank=x\n", 0}, {"activebank=-7\n", -1},
               {"bank=a\nactivebank=99999999999999999999\n", -1}, {"bank=a\nactivebank= 0junk\n", 0}};
  for (const Case& c : cases) {
    const PresetState r = ParseBody(c.body);
    EXPECT_EQ(r.activeBank, c.active) << c.body;
    EXPECT_TRUE(r.hasBankInfo) << c.body;
  }
}

TEST(PresetText, CrLfLinesReadLikeLf)
{
  // A carriage return left on a line would end up in the paths, so the whole records are compared.
  const PresetState lf = ParseBody("a=ref.wav\nfile=v.wav\ncues=1 2 3 4\nmatching=0\n");
  PresetState crlf;
  ASSERT_TRUE(PresetState::Parse("kelvara-duovex-preset 1\r\na=ref.wav\r\nfile=v.wav\r\ncues=1 2 3 4\r\nmatching=0\r\n",
                                 crlf));
  EXPECT_EQ(crlf, lf);
}

PresetState FullRecord()
{
  // Awkward values on purpose: "=" and "|" inside a path, a bank without files, fractions with no
  // exact binary form. The expected text in FormatWritesEveryLineInOrder spells them out, so
  // change both together.
  PresetState s;
  s.referencePath = "/mix/ref = final|1.wav";
  s.versionFolder = "/mix/versions";
  s.selectedVersion = "/mix/versions/v 2.wav";
  s.versionFiles = {"/x/a.wav", "/x/b.flac"};
  s.banks = {{"Bank A", {"/b/1.wav"}}, {"Mixes", {}}};
  s.activeBank = 1;
  s.hasBankInfo = true;
  s.offsets = {{"z.wav", 0.1}, {"a.wav", -1e-7}};
  s.fileTrims = {{"a.wav", 12.5}};
  s.cues = {0.1, 1.0 / 3.0, -1, 1e20};
  s.matching = false;
  s.basis = 2;
  s.trimA = -0.30000000000000004;
  s.trimB = 6;
  s.referencing = true;
  s.hasFilter = true;
  // Stays within the ranges the filter reader clamps to, with rising edges; otherwise it would not
  // come back equal.
  s.filter = {3, 5, 36, 1234.5, {50, 150.25, 480, 2100, 7000}};
  return s;
}

TEST(PresetText, FormatWritesEveryLineInOrder)
{
  // Offsets come out sorted by path, because a map holds them: a.wav precedes z.wav although it
  // was put in second. Each bank's files follow its own line, as the reader needs.
  EXPECT_EQ(PresetState::Format(FullRecord()),
            "kelvara-duovex-preset 1\n"
            "a=/mix/ref = final|1.wav\nfolder=/mix/versions\nb=/mix/versions/v 2.wav\n"
            "file=/x/a.wav\nfile=/x/b.flac\n"
            "offset=-9.9999999999999995e-08|a.wav\noffset=0.10000000000000001|z.wav\n"
            "filetrim=12.5|a.wav\n"
            "bank=Bank A\nbankfile=/b/1.wav\nbank=Mixes\nactivebank=1\n"
            "cues=0.10000000000000001 0.33333333333333331 -1 1e+20\n"
            "trim=-0.30000000000000004 6\nmatching=0\nbasis=momentary\nmode=referencing\n"
            "filter=3 5 36 1234.5 50 150.25 480 2100 7000\n");
  EXPECT_EQ(kelvara::FormatRoundTrip(0.00001), "1.0000000000000001e-05");
}

TEST(PresetText, RoundTripKeepsTheRecordUnderADecimalCommaLocale)
{
  // The texts follow the C rules whatever the process locale; a locale with a decimal comma shows a slip.
  const bool haveComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // A writer that followed the locale would give "0,1", which reads back as 0. Where the locale is
  // not installed, the round trip is still checked under the current one.
  const PresetState s = FullRecord();
  PresetState back;
  ASSERT_TRUE(PresetState::Parse(PresetState::Format(s), back));
  EXPECT_EQ(back, s);
  // The locale belongs to the whole process, so it must not carry over into later tests.
  if (haveComma) std::setlocale(LC_ALL, "C");

  // Without hasFilter no filter line is written, so mode 2 is lost and the defaults return. The
  // active bank 3 has no bank behind it and comes back as -1.
  PresetState noFilter;
  noFilter.hasFilter = false;
  noFilter.filter.mode = 2;
  noFilter.activeBank = 3;
  ASSERT_TRUE(PresetState::Parse(PresetState::Format(noFilter), back));
  EXPECT_EQ(back.filter, ListeningFilterSettings{});
  EXPECT_EQ(back.activeBank, -1);
  EXPECT_TRUE(back.hasBankInfo);
}

TEST(PresetText, LineBreaksAndNonFiniteNumbersNeverEnterTheText)
{
  PresetState s;
  // Written as it is, this path would add a file line of its own to the text.
  s.referencePath = "/evil\nfile=/etc/passwd";
  s.versionFiles = {"ok.wav", "bad\r.wav"};
  s.banks = {{"Na\nme", {"x\n"}}};
  s.offsets = {{"n.wav", std::nan("")}, {"p\n", 1.0}};
  s.cues = {std::numeric_limits<double>::infinity(), 1, 2, 3};
  s.trimA = std::nan("");
  const std::string text = PresetState::Format(s);
  PresetState back;
  ASSERT_TRUE(PresetState::Parse(text, back));
  EXPECT_EQ(back.referencePath, "");
  EXPECT_EQ(back.versionFiles, std::vector<std::string>{"ok.wav"});
  // The bank's name only loses its line break, whereas a path with one is left out whole: without
  // the break it would name another file.
  EXPECT_EQ(back.banks, (std::vector<kelvara::Bank>{{"Name", {}}}));
  EXPECT_TRUE(back.offsets.empty());
  // Only the infinite cue turns into -1. Written out as a word, it would stop the reader and cost
  // the three behind it.
  EXPECT_EQ(back.cues, (std::array<double, 4>{-1, 1, 2, 3}));
  EXPECT_EQ(back.trimA, 0.0);
  EXPECT_EQ(text.find("nan"), std::string::npos);
}

TEST(PresetText, FilterLine)
{
  EXPECT_EQ(FilterSettingsToText({}), "0 -1 24 1000 60 200 500 2000 6000");
  // The first four numbers are brought into range rather than refused: 9 becomes 5, 30 becomes 36,
  // 99 becomes 48, and a frequency of 5 becomes 20. Edges must still rise after clamping and
  // rounding to 10 digits, so 30000 and 40000, both held at 20000, refuse the line.
  struct Case {
    const char* text;
    // Fewer than nine numbers, a word, nan, inf or an integer too large for an int refuses the
    // line; words after the ninth number are ignored.
    bool ok;
    ListeningFilterSettings expected;
  } cases[] = {
      {"3 9 30 5 60 200 500 2000 6000", true, {3, 5, 36, 20, {60, 200, 500, 2000, 6000}}},
      {"-4 -3 5 1e9 21 22 23 24 25 trailing", true, {0, -1, 12, 20000, {21, 22, 23, 24, 25}}},
      // Edges are clamped like the frequency and taken as their 10 digits write them.
      {"0 -1 24 1000 60 200 500 2000 1.2088888888888889e35", true, {0, -1, 24, 1000, {60, 200, 500, 2000, 20000}}},
      {"0 -1 24 1000.123456789 60 200 500 2000 6000.0000000001", true,
       {0, -1, 24, 1000.123457, {60, 200, 500, 2000, 6000}}},
      {"0 -1 24 1000 1 2 3 4 5", false, {}},                  // all at 20 Hz
      {"0 -1 24 1000 60 200 500 30000 40000", false, {}},      // both at 20 kHz
      {"0 -1 24 1000 60 60.00000000001 500 2000 6000", false, {}},  // one edge as written
      {"1 2 99 440 60 200 500 2000 6000", true, {1, 2, 48, 440, {60, 200, 500, 2000, 6000}}},
      {"0 -1 24 1000 60 60 500 2000 6000", false, {}},
      {"0 -1 24 1000 60 200 500 2000", false, {}},
      {"0 -1 24 nan 60 200 500 2000 6000", false, {}},
      {"0 -1 24 1000 60 200 500 2000 inf", false, {}},
      {"x -1 24 1000 60 200 500 2000 6000", false, {}},
      {"99999999999 -1 24 1000 60 200 500 2000 6000", false, {}},
  };
  for (const Case& c : cases) {
    ListeningFilterSettings target;
    target.slope = 12;  // shows whether it was touched
    ASSERT_EQ(FilterSettingsFromText(c.text, target), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(target, c.expected) << c.text;
      // Holds because reading already rounds to the digits that writing uses: 1000.123456789 is
      // kept as 1000.123457.
      ListeningFilterSettings again;
      ASSERT_TRUE(FilterSettingsFromText(FilterSettingsToText(target), again)) << c.text;
      EXPECT_EQ(again, target) << c.text;  // what is read writes out unchanged
    } else {
      // The default is 24, so 12 also rules out a reset to defaults on refusal.
      EXPECT_EQ(target.slope, 12) << c.text;
    }
  }
}

}  // namespace
