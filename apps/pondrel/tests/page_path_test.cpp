/*
 * Checks that a path's bytes, turned into text for the page and back, come out the same, and that
 * text no conversion produces is refused. Valid UTF-8 passes unchanged, while a byte outside it
 * becomes NUL followed by the character with that byte's value.
 */
#include "page_path.h"

#include <gtest/gtest.h>

namespace pondrel {
namespace {

using namespace std::string_literals;

TEST(PondrelPagePath, EveryPathSurvivesTheRoundTrip) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string page;
  };
  const Case cases[] = {
      {"ASCII", "/home/a/mix.wav", "/home/a/mix.wav"},
      {"valid UTF-8 unchanged", "/m/Café ♪ 𐂀.wav", "/m/Café ♪ 𐂀.wav"},
      {"Latin-1 byte", "/m/Caf\xe9.wav", "/m/Caf\0\xc3\xa9.wav"s},
      {"stray continuation byte", "/m/\x80", "/m/\0\xc2\x80"s},
      {"overlong slash", "/m/\xc0\xaf", "/m/\0\xc3\x80\0\xc2\xaf"s},
      {"surrogate half", "/m/\xed\xa0\x80", "/m/\0\xc3\xad\0\xc2\xa0\0\xc2\x80"s},
      {"beyond U+10FFFF", "/m/\xf4\x90\x80\x80", "/m/\0\xc3\xb4\0\xc2\x90\0\xc2\x80\0\xc2\x80"s},
      {"sequence cut at the end", "/m/\xe2\x99", "/m/\0\xc3\xa2\0\xc2\x99"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(path_to_page(c.bytes), c.page);
    EXPECT_EQ(path_from_page(c.page), c.bytes);
  }
}

TEST(PondrelPagePath, RefusesNulThatIsNoStrayByte) {
  // After NUL a character from U+0080 to U+00FF has to follow; \xc4\x80 is U+0100, one too high.
  for (const auto& text : {"/m/a\0"s, "/m/a\0b"s, "/m/\0\xc4\x80"s, "/m/\0\xc3"s, "\0\0\xc3\xa9"s}) {
    EXPECT_FALSE(path_from_page(text)) << text;
  }
}

}  // namespace
}  // namespace pondrel
