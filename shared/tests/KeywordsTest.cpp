#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/Keywords.h"

namespace kelvara {
namespace {

struct KeywordCase {
  std::string name;
  std::vector<const char*> keywords;
  bool matches;
};

TEST(ContainsAnyKeyword, Table) {
  const KeywordCase cases[] = {
      {"kick in", {}, false},
      {"", {}, false},
      {"kick", {"kick"}, true},         // whole name
      {"kick", {"kicks"}, false},       // one byte longer than the name
      {"Kick In", {"kick"}, false},     // case-sensitive
      {"kick in", {"kick"}, true},
      {"bigkick", {"kick"}, true},
      {"bottom", {"snare", "tom"}, true},  // no word boundaries
      {"overhead", {"snare", "tom"}, false},
      {"", {""}, true},                 // the empty keyword matches the empty name
      {"anything", {"zzz", ""}, true},
      {"", {"a"}, false},
      {"ki", {nullptr, "ki"}, true},     // a null entry is skipped
  };
  for (const auto& c : cases) EXPECT_EQ(ContainsAnyKeyword(c.name, c.keywords), c.matches) << '"' << c.name << '"';
}

TEST(ContainsAnyKeyword, NulBytesInsideTheNameAreOrdinaryBytes) {
  const std::string name("snare\0top", 9);
  const std::vector<const char*> top{"top"};
  EXPECT_TRUE(ContainsAnyKeyword(name, top));
  const std::vector<const char*> joined{"snaretop"};
  EXPECT_FALSE(ContainsAnyKeyword(name, joined));
}

}  // namespace
}  // namespace kelvara
