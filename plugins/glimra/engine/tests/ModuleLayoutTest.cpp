// The layout tree: adding modules, pruning, the layout text and the parser's refusals.
#include <gtest/gtest.h>

#include <string>

#include "ModuleLayout.h"

namespace {

// Checks the layout tree almost entirely through its text form, since ToText writes the split
// directions, the weights with four decimals and the maximised module in one comparable string.
// Trees are built by adding modules or by parsing, then changed and written again. Modules are
// numbered 0 to 9, and each may occur once in a layout.
std::string Text(const ModuleLayout& l) { return ModuleLayout::ToText(l); }

// Starts from an empty layout rather than the default, so a parse that claims success without
// filling it in cannot pass for "T:0".
ModuleLayout Parsed(const std::string& text)
{
  ModuleLayout l = ModuleLayout::Empty();
  EXPECT_TRUE(ModuleLayout::Parse(text, l)) << text;
  return l;
}

TEST(ModuleLayout, DefaultAndAddedModules)
{
  ModuleLayout l;
  EXPECT_EQ(Text(l), "T:0;max=-1");
  ASSERT_TRUE(LayoutNode::AddModule(l.root, 1));
  EXPECT_EQ(Text(l), "T:H(0@0.7000,1@0.3000);max=-1");
  ASSERT_TRUE(LayoutNode::AddModule(l.root, 2));
  // The new weight is chosen so that the module gets 32 % of the whole: the others sum to 1.0, so
  // it is 0.32 / 0.68 = 0.4706, and 0.4706 / 1.4706 = 0.32.
  EXPECT_NEAR(l.root.children[2].weight, 1.0 * 0.32 / 0.68, 1e-6);
  // Kind 2 is already in the tree, and 10 is beyond the last kind.
  EXPECT_FALSE(LayoutNode::AddModule(l.root, 2));
  EXPECT_FALSE(LayoutNode::AddModule(l.root, 10));
}

TEST(ModuleLayout, AllKindsGiveATopBandAndFullWidthRows)
{
  ModuleLayout l;
  for (int k = 1; k <= 9; ++k) ASSERT_TRUE(LayoutNode::AddModule(l.root, k)) << k;
  ASSERT_TRUE(l.root.IsSplit());
  EXPECT_TRUE(l.root.vertical);
  ASSERT_EQ(l.root.children.size(), 4u);
  std::vector<int> band;
  LayoutNode::CollectKinds(l.root.children[0], band);
  // Kinds 5, 6 and 9 are missing from the band because each gets a row of its own below it, even
  // though they were added in between.
  EXPECT_EQ(band, (std::vector<int>{0, 1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(l.root.children[1].kind, 5);
  EXPECT_EQ(l.root.children[2].kind, 6);
  EXPECT_EQ(l.root.children[3].kind, 9);
  ModuleLayout back = Parsed(Text(l));
  EXPECT_EQ(Text(back), Text(l));
}

TEST(ModuleLayout, RemovingAndMaximised)
{
  ModuleLayout l = Parsed("T:H(0@0.5,4@0.5);max=4");
  EXPECT_EQ(l.maximised, 4);
  // Removing the maximised module also ends the maximising, and a split left with one child gives
  // way to that child.
  ModuleLayout::RemoveModule(l, 4);
  EXPECT_EQ(l.maximised, -1);
  EXPECT_EQ(Text(l), "T:0;max=-1");
  ModuleLayout::RemoveModule(l, 0);
  // The last module may go too; the empty tree is written as "T:" and can be read again.
  EXPECT_EQ(Text(l), "T:;max=-1");
  EXPECT_EQ(Text(Parsed("T:;max=-1")), "T:;max=-1");
}

TEST(ModuleLayout, PruneFlattensASplitOfTheSameOrientation)
{
  // The inner V joins the outer one and its weight of 2 is shared out by its children's 1 and 3: 2
  // * 1/4 = 0.5 and 2 * 3/4 = 1.5. The H split runs the other way and stays a single child.
  ModuleLayout l = Parsed("T:V(H(0@1,1@1)@1,V(2@1,3@3)@2);max=-1");
  ASSERT_EQ(l.root.children.size(), 3u);
  EXPECT_FLOAT_EQ(l.root.children[0].weight, 1.0f);
  EXPECT_FLOAT_EQ(l.root.children[1].weight, 0.5f);
  EXPECT_FLOAT_EQ(l.root.children[2].weight, 1.5f);
}

TEST(ModuleLayout, ParserAcceptsAndCleans)
{
  // Text that parses may still be tidied: a split with one child collapses, and a maximised module
  // that is not in the tree becomes -1. The last case is the form without "T:", rows of weight,
  // colon and modules separated by bars, which turns into a V split of rows.
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"T:H(0@0.5)", "T:0;max=-1"},
      {"T:H(0@1,4@1);max=4", "T:H(0@1.0000,4@1.0000);max=4"},
      {"T:0;max=4", "T:0;max=-1"},
      {"T:0;max=10", "T:0;max=-1"},
      {"T:0;max= +0", "T:0;max=0"},
      {"1:0@0.6,1@0.4|0.5:6@1", "T:V(H(0@0.6000,1@0.4000)@1.0000,6@0.5000);max=-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(Parsed(c.text)), c.written) << c.text;
}

TEST(ModuleLayout, ParserRefusesBadTextsAndKeepsTheLayout)
{
  // Each text is refused as a whole. Among them are a module used twice, characters after the end,
  // weights that are zero, negative, in exponent form or above a million, five modules in one row,
  // a fourth row, and splits nested ten deep.
  const char* bad[] = {
      "T:H(0@1,0@1);max=-1", "T:0;max=-1x", "T:X(0@1)", "T:12", "T:H(0@1e1,1@1)", "T:H()", "T:H(0@1,1@1",
      "T:H(0@-1,1@1)",       "T:H(0@1000001,1@1)", "T:H(0,1@1)", "T:0;mix=1", "T:0x",
      "1:0@1,1@1,2@1,3@1,4@1", "1:0@1|1:1@1|1:2@1|1:3@1", "1:0@1|", "1:0@1,", "0@1", "2:0@-000,5@4",
      "T:V(V(V(V(V(V(V(V(V(V(0@1)@1)@1)@1)@1)@1)@1)@1)@1)@1)",
      "T:H(0@1,1@1,2@1,3@1,4@1,5@1,6@1,7@1,8@1,9@1,H(0@1)@1)",
  };
  for (const char* text : bad) {
    ModuleLayout l;
    // Makes the layout differ from the default, so a parser that reset it before failing would be
    // noticed.
    LayoutNode::AddModule(l.root, 3);
    const std::string before = Text(l);
    EXPECT_FALSE(ModuleLayout::Parse(text, l)) << text;
    EXPECT_EQ(Text(l), before) << text;
  }
}

TEST(ModuleLayout, MoveModule)
{
  ModuleLayout l = Parsed("T:H(0@1,1@1,2@1);max=1");
  ModuleLayout copy = l;
  // The path {0} leads to the root's first child. Module 0 and the moved one share a new V split,
  // 0.65 to 0.35, which takes over the old weight of 1. Moving also ends the maximising of module
  // 1.
  EXPECT_TRUE(ModuleLayout::MoveModule(copy, 2, {0}, 3));  // below SPECTRUM
  EXPECT_EQ(copy.maximised, -1);
  EXPECT_EQ(Text(copy), "T:H(V(0@0.6500,2@0.3500)@1.0000,1@1.0000);max=-1");
  EXPECT_FALSE(ModuleLayout::MoveModule(l, 2, {2}, 0));  // onto itself
  // There is no child 7, and in the next call 4 is not a valid side.
  EXPECT_FALSE(ModuleLayout::MoveModule(l, 2, {7}, 0));
  EXPECT_FALSE(ModuleLayout::MoveModule(l, 2, {0}, 4));
}

}  // namespace
