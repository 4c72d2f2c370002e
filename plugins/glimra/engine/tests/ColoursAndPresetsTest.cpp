// colours.cfg, my-colours.cfg and presets.cfg: their line rules, what they write, and round trips.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "ColourSettings.h"
#include "UserPresets.h"

namespace {

// Pins down the three line-based text formats by feeding each parser small literal texts and
// comparing the resulting structs. A line that breaks a rule is dropped and the lines around it
// still count, so good and bad lines are often mixed in one text and the survivors checked. Format
// functions are tested by their exact text where it matters and by parsing that text back. The
// tests share this helper, which splits 0xRRGGBB into its three bytes, so Hex(5) is black but for
// a blue of 5.
Rgb Hex(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

TEST(CleanSettingValue, TrimsDropsAndCuts)
{
  // The limit is 32 bytes, not characters. Control characters inside the text vanish without
  // leaving a space, and trimming is not repeated after the cut, which is why the fourth case
  // keeps its trailing space. In the fifth case the two-byte character would fill bytes 32 and 33,
  // so it goes as a whole and 31 bytes remain; one x fewer and it just fits.
  const struct {
    std::string in, out;
  } cases[] = {
      {"  My\tPreset \r\n", "MyPreset"},
      {"    ", ""},
      {std::string(40, 'a'), std::string(32, 'a')},
      {" " + std::string(31, 'b') + " c", std::string(31, 'b') + " "},  // cut after trimming
      {std::string(31, 'x') + "\xC3\xA9z", std::string(31, 'x')},       // no half character
      {std::string(30, 'x') + "\xC3\xA9z", std::string(30, 'x') + "\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanSettingValue(c.in), c.out) << c.in;
}

TEST(ColoursFile, LineRules)
{
  ColourSettings amber;
  // Applying a theme also sets the theme of the modules, up to the last index, 15.
  amber.ApplyTheme(2);
  EXPECT_EQ(ParseColoursText("theme=AMBER\n"), amber);
  EXPECT_EQ(amber.moduleTheme[15], 2);
  // Theme names are case-sensitive, unlike the hex digits of a colour.
  EXPECT_EQ(ParseColoursText("theme=amber\n"), ColourSettings());

  // A colour without a module number reaches the modules too, so module 5 turns red. Module 0 has
  // a theme line of its own and shows the MONO curve colour instead. The CRLF line ends must not
  // become part of the values.
  ColourSettings s = ParseColoursText("theme=MONO\r\ncurve1=ff0000\r\ntheme.0=MONO\r\n");
  EXPECT_EQ(s.colours[0], Hex(0xFF0000));
  EXPECT_EQ(s.moduleColours[5][0], Hex(0xFF0000));
  EXPECT_EQ(s.moduleColours[0][0], Hex(0xE4E6EA));

  // A module's own colour wins over its theme line in either order, so applying lines strictly as
  // they come would fail on the first text.
  for (const char* text : {"0.curve1=00FF00\ntheme.0=ICE\n", "theme.0=ICE\n0.curve1=00ff00\n"}) {
    s = ParseColoursText(text);
    ColourSet expected = ThemeColours(1);
    expected[0] = Hex(0x00FF00);
    EXPECT_EQ(s.moduleColours[0], expected) << text;
    EXPECT_EQ(s.moduleTheme[0], 1);
  }

  const ColourSettings defaults;
  // Module numbers end at 15 and take at most two digits, colours need exactly six, and a glow
  // value allows neither a leading zero nor a space. The last text sets curve1 to the value it has
  // by default, then gives a bad one, which must not disturb it.
  for (const char* ignored : {"16.grid=000000", "3.grid=FFF", "3.grd=000000", "theme.16=AMBER", "theme.007=AMBER",
                              "skin.16=vintage", "vintage.glow=3", "vintage.glow=02", "vintage.glow= 2",
                              "surface.light=OFF", "version=7", "=x", "# theme=AMBER", "curve1=3EE8F2\ncurve1=xyz"})
    EXPECT_EQ(ParseColoursText(ignored), defaults) << ignored;

  // An unknown skin name for a module is not skipped but read as 0. Module 3 therefore stays at 0
  // under skin=vintage, while module 4, without a line of its own, follows the general skin and
  // gets 1.
  s = ParseColoursText("theme.05=AMBER\nskin.3=banana\nvintage.glow=2\nsurface.light=off\nskin=vintage\n");
  EXPECT_EQ(s.moduleTheme[5], 2);
  EXPECT_EQ(s.moduleColours[5], ThemeColours(2));
  EXPECT_EQ(s.moduleSkin[3], 0);
  EXPECT_EQ(s.vintageGlow, 2);
  EXPECT_FALSE(s.surfaceLight);
  EXPECT_EQ(s.EffectiveSkin(3), 0);
  EXPECT_EQ(s.EffectiveSkin(4), 1);
}

TEST(ColoursFile, WritesAndReadsBack)
{
  const std::string text = FormatColoursText(ColourSettings());
  // Counts line ends rather than lines, so the last line must be terminated as well.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 45);
  EXPECT_EQ(text.substr(0, 74), "# Kelvara Audio Glimra colours\nversion=1\ntheme=KELVARA\nskin=modern\ncurve1=");
  // The general palette ends right before the first module line.
  EXPECT_NE(text.find("\nphgrid=FFFFFF\ntheme.0=KELVARA\n"), std::string::npos);
  EXPECT_EQ(ParseColoursText(text), ColourSettings());

  ColourSettings s;
  s.ApplyTheme(4);
  s.SetModulePalette(6, 5);
  s.moduleColours[9][21] = Hex(0x123456);
  s.moduleSkin = {1, 0, -1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  s.colours[3] = Hex(0xABCDEF);
  s.FillModuleColours(s.colours);
  // Set after the fill, so that module 6 holds the colours of palette 5 whatever the fill wrote,
  // in agreement with the palette chosen for it above.
  s.moduleColours[6] = ThemeColours(5);
  s.vintageWear = 0;
  s.vintageFlicker = 2;
  s.surfaceLight = false;
  s.skin = 1;
  EXPECT_EQ(ParseColoursText(FormatColoursText(s)), s);
}

TEST(MyColoursFile, LinesAndStoring)
{
  // A line is slot, tab, name, tab and five colours; a sixth colour is ignored, four are too few.
  // Names are unique within a slot regardless of case: "1 WARM" replaces "1 Warm" but leaves "0
  // Warm" alone. That leaves three sets: Warm in slot 0, then Six and WARM in slot 1.
  std::vector<ModuleColourSet> list = ParseMyColoursText(
      "# Glimra module colours 1\n"
      "0\tWarm\tFF0000 00FF00 0000FF FFFFFF 000000\n"
      "5\tBad\tFF0000 00FF00 0000FF FFFFFF 000000\n00\tBad\tFF0000 00FF00 0000FF FFFFFF 000000\n"
      "\tBad\tFF0000 00FF00 0000FF FFFFFF 000000\n1\tOneTab FF0000 00FF00 0000FF FFFFFF 000000\n"
      "1\tFour\tFF0000 00FF00 0000FF FFFFFF\n1\tLong\tFF00000 00FF00 0000FF FFFFFF 000000\n"
      "1\t   \tFF0000 00FF00 0000FF FFFFFF 000000\n"
      "1\tSix\tFF0000 00FF00 0000FF FFFFFF 000000 111111\r\n"
      "1\tWarm\t111111 111111 111111 111111 111111\n1\tWARM\t222222 222222 222222 222222 222222\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (ModuleColourSet{"Warm", 0, {Hex(0xFF0000), Hex(0x00FF00), Hex(0x0000FF), Hex(0xFFFFFF), Hex(0)}}));
  EXPECT_EQ(list[1].name, "Six");
  EXPECT_EQ(list[2].name, "WARM");
  EXPECT_EQ(list[2].colours[0], Hex(0x222222));
  EXPECT_EQ(ParseMyColoursText(FormatMyColoursText(list)), list);

  // A slot holds eight sets. Set0 to Set7 are kept and Set8 is dropped, but the limit is counted
  // per slot, so Later in slot 3 still gets in: 8 + 1 = 9.
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "2\tSet" + std::to_string(i) + "\t010203 010203 010203 010203 010203\n";
  list = ParseMyColoursText(nine + "3\tLater\t010203 010203 010203 010203 010203\n");
  EXPECT_EQ(list.size(), 9u);
  EXPECT_EQ(list.back().name, "Later");
  // A full group still takes a set that replaces one of its names.
  EXPECT_FALSE(StoreModuleColourSet(list, {"Set9", 2, {}}));
  EXPECT_TRUE(StoreModuleColourSet(list, {"set3", 2, {}}));
  // The replacement takes the old set's place in the list and brings its own spelling.
  EXPECT_EQ(list[3].name, "set3");
  EXPECT_FALSE(StoreModuleColourSet(list, {"", 1, {}}));

  ColourSettings s;
  // Slot 4 stands for colours 20 to 24 of module 9. Index 19 just below the range and module 0 are
  // checked to be untouched.
  ApplyModuleColourSet(s, {"x", 4, {Hex(1), Hex(2), Hex(3), Hex(4), Hex(5)}});
  EXPECT_EQ(s.moduleColours[9][20], Hex(1));
  EXPECT_EQ(s.moduleColours[9][24], Hex(5));
  EXPECT_EQ(s.moduleColours[9][19], ThemeColours(0)[19]);
  EXPECT_EQ(s.moduleColours[0], ThemeColours(0));
  EXPECT_EQ(MakeModuleColourSet(s, 4, "  Mine ").colours[4], Hex(5));
  // Slots and module kinds are numbered differently: kind 6 has slot 3, while these kinds have no
  // slot and give -1.
  for (const int kind : {3, 4, 5, 7, 8, -1}) EXPECT_EQ(ModuleColourSlot(kind), -1) << kind;
  EXPECT_EQ(ModuleColourSlot(6), 3);
}

TEST(PresetsFile, LinesAndParameters)
{
  // A preset needs a name, a layout that parses and a second tab; an empty parameter list is fine.
  // Of the entries in "Odd", 62 and -1 are outside 0 to 61, and values that are not finite or have
  // trailing characters are dropped. "+5=2" counts as parameter 5, and "=4" with its empty index
  // as parameter 0.
  std::vector<AnalyzerPreset> list = ParsePresetsText(
      "# Glimra presets 1\n"
      "Live\tT:0;max=-1\t0=1.5 6=90\n"
      "Odd\tT:0;max=-1\t62=1 -1=0 5 5=abc 5=1.5x 5=inf 5=nan +5=2 =4 3=-1e-3\r\n"
      "Broken\tT:((\t0=1\n   \tT:0;max=-1\t0=1\nOneTab\tT:0;max=-1\n"
      "Empty\tT:0;max=-1\t\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Live");
  EXPECT_EQ(ModuleLayout::ToText(list[0].layout), "T:0;max=-1");
  EXPECT_EQ(list[0].params, (std::vector<std::pair<int, double>>{{0, 1.5}, {6, 90}}));
  EXPECT_EQ(list[1].params, (std::vector<std::pair<int, double>>{{5, 2}, {0, 4}, {3, -0.001}}));
  EXPECT_TRUE(list[2].params.empty());

  // Presets beyond the limit are dropped without failing the rest of the text.
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "P" + std::to_string(i) + "\tT:0;max=-1\t\n";
  EXPECT_EQ(ParsePresetsText(thirty).size(), kMaxUserPresets);
}

TEST(PresetsFile, WritesWithSixDigitsWhateverTheLocale)
{
  // German number formatting uses a decimal comma, so a writer that followed the locale would give
  // 0=0,1 here.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  AnalyzerPreset p;
  p.name = "Mix";
  ASSERT_TRUE(ModuleLayout::Parse("T:0;max=-1", p.layout));
  // Six significant digits turn 1234567 into 1.23457e+06, so it comes back as 1234570: the round
  // trip is exact only for values of up to six digits.
  p.params = {{0, 0.1}, {1, 1234567}, {2, -18}};
  const std::string text = FormatPresetsText({p, AnalyzerPreset{"Bare", ModuleLayout::Empty(), {}}});
  // The locale belongs to the whole process, so it is put back before the checks and before other
  // tests run.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "# Glimra presets 1\nMix\tT:0;max=-1\t0=0.1 1=1.23457e+06 2=-18\nBare\t" +
                      ModuleLayout::ToText(ModuleLayout::Empty()) + "\t\n");
  const std::vector<AnalyzerPreset> back = ParsePresetsText(text);
  ASSERT_GE(back.size(), 1u);
  EXPECT_EQ(back[0].params, (std::vector<std::pair<int, double>>{{0, 0.1}, {1, 1234570}, {2, -18}}));
}

}  // namespace
