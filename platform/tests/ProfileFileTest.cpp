/*
 * Checks the settings store that holds INI-style text as sections of keys and values. Text enters
 * through Parse or Load, is looked up or changed by section and key, and leaves through Text or
 * Save. The tests pin the reading rules first, then that written text reads back to the same
 * values, and last how files are replaced or refused.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

TEST(ProfileFileTest, ReadsByTheProfileRules)
{
  ProfileFile f;
  // Names match in either case and the first match wins, for keys as for sections. So "second wins
  // not" is passed over, and "later", which stands in the second [audio], gives the caller's
  // default.
  f.Parse("; a comment\r\n[Audio]\r\n  InDev = My Card: Port 1  \r\nindev=second wins not\r\nbuf=\"  padded \"\r\n"
          "sr=48000Hz\r\nbad=abc\r\nneg=-3\r\n[midi]\nindev=off\n[audio]\nlater=1\n");
  EXPECT_EQ(f.GetString("audio", "indev", "x"), "My Card: Port 1");
  EXPECT_EQ(f.GetString("AUDIO", "buf", "x"), "  padded ");
  EXPECT_EQ(f.GetInt("audio", "sr", 0), 48000);
  // The default serves a missing key only: "abc" is present, so the 7 is not used.
  EXPECT_EQ(f.GetInt("audio", "bad", 7), 0) << "a value without digits reads as 0";
  EXPECT_EQ(f.GetInt("audio", "neg", 0), -3);
  EXPECT_EQ(f.GetInt("audio", "missing", 512), 512);
  EXPECT_EQ(f.GetString("midi", "indev", "x"), "off");
  EXPECT_EQ(f.GetString("audio", "later", "first section only"), "first section only");
  EXPECT_FALSE(f.Get("nosection", "indev"));
}

TEST(ProfileFileTest, ParseIntTakesLeadingDigits)
{
  struct Case {
    const char* text;
    long long value;
  };
  // Digits past the range do not wrap round: the long run of nines stops at eighteen of them.
  // "4.5" ends at the dot.
  for (const Case& c : {Case{"", 0}, Case{"12", 12}, Case{"  +7x", 7}, Case{"-0", 0}, Case{"4.5", 4},
                        Case{"99999999999999999999999", 999999999999999999}})
    EXPECT_EQ(ProfileFile::ParseInt(c.text), c.value) << c.text;
}

TEST(ProfileFileTest, TextParsesBackToItself)
{
  for (const char* text : {"[a]\r\r\nk=v\r\n", "k=v\rw\n[b\n=x\n", "", "\n\n[\n"}) {
    ProfileFile f, g;
    f.Parse(text);
    g.Parse(f.Text());
    // Compared with the first Text, not the raw input, so Parse may tidy odd lines, but a second
    // pass must change nothing.
    EXPECT_EQ(g.Text(), f.Text()) << text;
  }
}

TEST(ProfileFileTest, WritingKeepsOtherLinesAndValuesSurviveARoundTrip)
{
  ProfileFile f;
  f.Parse("; keep me\n[audio]\ndriver=0\nother=x\n\n[midi]\nindev=off\n");
  // A known key is rewritten in place, and a new one goes after the section's last filled line,
  // ahead of the blank line before [midi].
  f.Set("Audio", "driver", "1");
  f.Set("audio", "indev", "  spaced name ");
  // Only the outer pair of quotes is taken off in reading, so a value with quotes of its own is
  // written inside another pair.
  f.Set("audio", "outdev", "\"quoted\"");
  f.Set("midi", "outdev", "line\nbreak");
  f.Set("new", "key", "v");
  EXPECT_EQ(f.Text(),
            "; keep me\n[audio]\ndriver=1\nother=x\nindev=\"  spaced name \"\noutdev=\"\"quoted\"\"\n\n[midi]\n"
            "indev=off\noutdev=line break\n[new]\nkey=v\n");
  ProfileFile back;
  back.Parse(f.Text());
  EXPECT_EQ(back.GetString("audio", "indev", ""), "  spaced name ");
  EXPECT_EQ(back.GetString("audio", "outdev", ""), "\"quoted\"");
  // Long names are kept whole.
  const std::string longName(3000, 'n');
  f.Set("audio", "indev", longName);
  back.Parse(f.Text());
  EXPECT_EQ(back.GetString("audio", "indev", ""), longName);
}

TEST(ProfileFileTest, SaveReplacesTheFileWhole)
{
  const kelvara::test::TempFolder folder("profile-save");
  const std::filesystem::path dir = folder.Path();
  const std::string path = (dir / "settings.ini").string();
  ProfileFile f;
  EXPECT_FALSE(f.Load(path));
  f.Set("a", "k", "v");
  ASSERT_TRUE(f.Save(path));
  ProfileFile g;
  ASSERT_TRUE(g.Load(path));
  EXPECT_EQ(g.GetString("a", "k", ""), "v");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
  EXPECT_FALSE(f.Save((dir / "missing" / "settings.ini").string()));
  // Only a regular file is loaded: a FIFO without a writer must not hold the reader.
  const std::string fifo = (dir / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& refused : {fifo, dir.string()}) {
    ProfileFile h;
    // Filled beforehand, so that the empty text below shows a refused Load dropping the old
    // content.
    h.Set("a", "k", "v");
    EXPECT_FALSE(h.Load(refused)) << refused;
    EXPECT_EQ(h.Text(), "") << refused;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::platform
