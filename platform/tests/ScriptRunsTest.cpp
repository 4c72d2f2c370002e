#include "platform/ScriptRuns.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::platform {
namespace {

// A product face with Latin, digits, signs and the pi of its maths signs; a system face with Greek but no final
// sigma; one with all of Greek, Hebrew, the
// combining acute and a middle dot.
const std::u32string kCovers[] = {U"ABHLabdeilsxo 2-.\u03C0", U"\u03B1\u03B4\u03B9\u03BB\u03C0\u03CC 2",
                                  U"\u03B1\u03B4\u03B9\u03BB\u03C0\u03C2\u03C3\u03CC\u0301\u05D4\u05E8\u05D9\u05E9 \u00B7"};

std::string Faces(const std::u32string& text)
{
  const std::vector<int> faces = FacesPerScriptRun(text, 3, [](int face, char32_t c) {
    return kCovers[face].find(c) != std::u32string::npos;
  });
  std::string out;
  for (int f : faces) out += char('0' + f);
  return out;
}

TEST(ScriptRuns, EachRunOfOneScriptTakesTheFirstFaceWithAllItsLetters)
{
  const struct {
    std::u32string text;
    const char* faces;
    const char* what;
  } cases[] = {
      {U"Bass 2", "000000", "the product's face has it all"},
      {U"Bass \u03B4\u03B9\u03C0\u03BB\u03CC", "0000011111", "pi goes with its word, not the product's face"},
      {U"\u03C3\u03C0\u03B9\u03C2", "2222", "the first face with every letter of the run"},
      {U"\u03B4\u03B9 2-\u03BB", "110001", "digits, spaces and signs stay in the product's face"},
      {U"\u03C3\u03B1\u0301", "222", "a mark goes with its letter"},
      {U"\u05D4\u00B7\u05E8 2", "22200", "a sign the product's face lacks goes with its run"},
      {U"\u05D4\u05E8\u0700\u05D9", "2202", "a letter no face has is the product's box"},
      {std::u32string(U"L\0\u05D4", 3), "002", "a character left out of the drawing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Faces(c.text), c.faces) << c.what;
  }
}

}  // namespace
}  // namespace kv::platform
