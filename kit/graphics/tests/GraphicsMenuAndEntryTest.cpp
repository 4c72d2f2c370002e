// Text entry (typing, limits, completion) and the pop-up menu drawn inside the editor.
#include "kit/graphics/PopupMenuView.h"

#include "TestEditor.h"

namespace iplug::igraphics::test {
namespace {

class EntryAndMenuTest : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    Open(300, 200, 1.f, [this](IGraphics* g) {
      g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
      owner = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(g->GetBounds(), COLOR_BLACK)));
    });
  }

  void Type(const char* text)
  {
    for (const char* p = text; *p; ++p) {
      const char ch[2] = {*p, 0};
      G().OnKeyDown(0, 0, IKeyPress(ch, *p >= 'a' && *p <= 'z' ? *p - 'a' + kVK_A : *p));
    }
  }

  std::vector<std::string> Completions() const
  {
    std::vector<std::string> texts;
    for (const auto& e : owner->events)
      if (e.kind == "text") texts.push_back(e.text);
    return texts;
  }

  ProbeControl* owner = nullptr;
  const IText style{20.f, COLOR_WHITE, "Rajdhani", EAlign::Center, EVAlign::Middle, IColor(255, 10, 11, 13),
                    IColor(255, 255, 255, 255)};
};

TEST_F(EntryAndMenuTest, TypedTextReplacesTheOpeningTextAndCompletesOnReturn)
{
  G().CreateTextEntry(*owner, style, IRECT(100, 80, 200, 110), "12", 7);
  EXPECT_TRUE(G().IsInTextEntry());
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(Near(editor->PixelAt(102, 82), 10, 11, 13));  // the entry's background
  Type("1,5");
  G().OnKeyDown(0, 0, IKeyPress("", kVK_BACK));
  Type("7");
  G().OnKeyDown(0, 0, IKeyPress("", kVK_RETURN));
  EXPECT_FALSE(G().IsInTextEntry());
  EXPECT_EQ(Completions(), (std::vector<std::string>{"1,7"}));
  EXPECT_EQ(owner->events.back().vk, 7);  // valIdx comes back
}

// Hebrew typed into an entry reads from the right, and the caret follows: after the last letter typed it stands at
// the text's left end, at Home at its right end.
TEST_F(EntryAndMenuTest, TheCaretOfRightToLeftTextStandsWhereItsLetterIsDrawn)
{
  G().CreateTextEntry(*owner, style, IRECT(100, 80, 250, 110), "");
  for (const char* letter : {"\u05E9", "\u05D9", "\u05E8", "\u05D4"}) G().OnKeyDown(0, 0, IKeyPress(letter, 0));
  const float width = G().MeasureText(style, "\u05E9\u05D9\u05E8\u05D4");
  ASSERT_GT(width, 20.f);
  // The caret's top row (85 to 105 tall) lies above the letters: only the caret lights it.
  const auto caretColumn = [&] {
    EXPECT_TRUE(editor->Render());
    for (int x = 100; x < 250; ++x)
      if (editor->PixelAt(x, 86)[0] > 128) return x;
    return -1;
  };
  const int end = caretColumn();
  G().OnKeyDown(0, 0, IKeyPress("", kVK_HOME));
  const int home = caretColumn();
  ASSERT_GT(end, 100);
  EXPECT_NEAR(home - end, width, 1.f) << "the text's start is its right end";
  G().OnKeyDown(0, 0, IKeyPress("", kVK_RETURN));
  EXPECT_EQ(Completions(), (std::vector<std::string>{"\u05E9\u05D9\u05E8\u05D4"}));  // kept in typed order
}

TEST_F(EntryAndMenuTest, EditingKeysMoveByWholeCharacters)
{
  G().CreateTextEntry(*owner, style, IRECT(100, 80, 200, 110), "");
  G().OnKeyDown(0, 0, IKeyPress("\xC3\xBC", 0));  // ü, two bytes
  Type("ab");
  G().OnKeyDown(0, 0, IKeyPress("", kVK_HOME));
  G().OnKeyDown(0, 0, IKeyPress("", kVK_DELETE));
  G().OnKeyDown(0, 0, IKeyPress("", kVK_END));
  G().OnKeyDown(0, 0, IKeyPress("", kVK_LEFT));
  Type("x");
  G().OnKeyDown(0, 0, IKeyPress("\t", kVK_TAB));  // control characters never enter
  G().OnKeyDown(0, 0, IKeyPress("", kVK_RETURN));
  EXPECT_EQ(Completions(), (std::vector<std::string>{"axb"}));
}

TEST_F(EntryAndMenuTest, LengthLimitCountsCharacters)
{
  owner->SetTextEntryLength(3);
  G().CreateTextEntry(*owner, style, IRECT(100, 80, 200, 110), "long opening text");
  Type("12345");
  G().OnKeyDown(0, 0, IKeyPress("", kVK_RETURN));
  EXPECT_EQ(Completions(), (std::vector<std::string>{"123"}));
}

TEST_F(EntryAndMenuTest, EscapeCancelsAndAClickElsewhereCommits)
{
  G().CreateTextEntry(*owner, style, IRECT(100, 80, 200, 110), "5");
  G().OnKeyDown(0, 0, IKeyPress("", kVK_ESCAPE));
  EXPECT_FALSE(G().IsInTextEntry());
  EXPECT_TRUE(Completions().empty());

  G().CreateTextEntry(*owner, style, IRECT(100, 80, 200, 110), "5");
  G().OnMouseDown(150, 95, IMouseMod(true));  // inside: stays open
  EXPECT_TRUE(G().IsInTextEntry());
  G().OnMouseDown(10, 10, IMouseMod(true));
  EXPECT_FALSE(G().IsInTextEntry());
  EXPECT_EQ(Completions(), (std::vector<std::string>{"5"}));
  EXPECT_EQ(owner->Kinds().back(), "down");  // the click itself still lands
}

// Root: title, "Alpha" (tag 11), separator, disabled "Beta", checked "Gamma", "More" with a submenu of two items.
class MenuTest : public EntryAndMenuTest {
protected:
  void SetUp() override
  {
    EntryAndMenuTest::SetUp();
    menu.AddItem(new IPopupMenu::Item("PRESETS", IPopupMenu::Item::kTitle));
    menu.AddItem(new IPopupMenu::Item("Alpha", IPopupMenu::Item::kNoFlags, 11));
    menu.AddSeparator();
    menu.AddItem("Beta", -1, IPopupMenu::Item::kDisabled);
    menu.AddItem("Gamma")->SetChecked(true);
    sub = new IPopupMenu("", {"One", "Two"});
    menu.AddItem("More", sub);
    menu.SetFunction([this](IPopupMenu* m) { functionCalls.push_back(m); });
  }

  // Middle of root row i below an anchor at (20, 20, 120, 40).
  float RowY(int i) const
  {
    float y = 40.f + 4.f;
    for (int k = 0; k < i; ++k) y += menu.GetItem(k)->GetIsSeparator() ? PopupMenuView::kSeparatorHeight : PopupMenuView::kRowHeight;
    return y + 0.5f * (menu.GetItem(i)->GetIsSeparator() ? PopupMenuView::kSeparatorHeight : PopupMenuView::kRowHeight);
  }

  void Show() { G().CreatePopupMenu(*owner, menu, IRECT(20, 20, 120, 40), 5); }

  IPopupMenu menu;
  IPopupMenu* sub = nullptr;
  std::vector<IPopupMenu*> functionCalls;
};

TEST_F(MenuTest, ChoosingAnItemReportsItsMenuIndexAndTag)
{
  Show();
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(G().IsPopupMenuOpen());
  G().OnMouseDown(60, RowY(0), IMouseMod(true));  // title: not choosable
  G().OnMouseDown(60, RowY(2), IMouseMod(true));  // separator
  G().OnMouseDown(60, RowY(3), IMouseMod(true));  // disabled
  EXPECT_TRUE(G().IsPopupMenuOpen());
  EXPECT_TRUE(owner->events.empty());
  G().OnMouseDown(60, RowY(1), IMouseMod(true));
  EXPECT_FALSE(G().IsPopupMenuOpen());
  EXPECT_EQ(owner->chosenMenu, &menu);
  EXPECT_EQ(owner->chosenIdx, 1);
  EXPECT_EQ(menu.GetChosenItem()->GetTag(), 11);
  EXPECT_EQ(owner->events.back().vk, 5);
  EXPECT_EQ(functionCalls, (std::vector<IPopupMenu*>{&menu}));
}

TEST_F(MenuTest, SubmenuOpensOnHoverAndItsChoiceNamesTheSubmenu)
{
  Show();
  G().OnMouseOver(60, RowY(5), IMouseMod());
  ASSERT_TRUE(editor->Render());
  // The submenu panel sits right of the root panel, its first row level with "More".
  const float subX = 20.f + 100.f + 30.f;
  G().OnMouseOver(subX, RowY(5) + PopupMenuView::kRowHeight, IMouseMod());
  G().OnMouseDown(subX, RowY(5) + PopupMenuView::kRowHeight, IMouseMod(true));
  EXPECT_FALSE(G().IsPopupMenuOpen());
  EXPECT_EQ(owner->chosenMenu, sub);
  EXPECT_EQ(owner->chosenIdx, 1);
  EXPECT_STREQ(sub->GetChosenItem()->GetText(), "Two");
  EXPECT_EQ(functionCalls, (std::vector<IPopupMenu*>{sub}));
}

TEST_F(MenuTest, ClickOutsideOrEscapeDismisses)
{
  Show();
  G().OnMouseDown(290, 190, IMouseMod(true));
  EXPECT_FALSE(G().IsPopupMenuOpen());
  EXPECT_EQ(owner->chosenMenu, nullptr);
  EXPECT_EQ(owner->chosenIdx, -2);
  EXPECT_EQ(owner->Kinds(), (std::vector<std::string>{"menu"}));  // the click does not reach the control
  Show();
  EXPECT_TRUE(G().OnKeyDown(0, 0, IKeyPress("", kVK_ESCAPE)));
  EXPECT_FALSE(G().IsPopupMenuOpen());
  EXPECT_TRUE(functionCalls.empty());
}

TEST_F(MenuTest, KeysWalkTheChoosableItems)
{
  Show();
  G().OnKeyDown(0, 0, IKeyPress("", kVK_DOWN));  // Alpha
  G().OnKeyDown(0, 0, IKeyPress("", kVK_DOWN));  // Gamma (separator and Beta skipped)
  G().OnKeyDown(0, 0, IKeyPress("", kVK_RETURN));
  EXPECT_EQ(owner->chosenIdx, 4);
}

TEST_F(MenuTest, MenuNearTheBottomOpensAbove)
{
  G().CreatePopupMenu(*owner, menu, IRECT(20, 170, 120, 190));
  ASSERT_TRUE(editor->Render());
  // The panel ends at the anchor's top; its last row ("More") sits just above y 170.
  G().OnMouseDown(60, 170 - 4 - PopupMenuView::kRowHeight / 2, IMouseMod(true));
  EXPECT_TRUE(G().IsPopupMenuOpen());  // a submenu item opens its submenu instead
  G().OnMouseDown(60, 170 - 4 - PopupMenuView::kRowHeight * 1.5f, IMouseMod(true));
  EXPECT_EQ(owner->chosenIdx, 4);
}

}  // namespace
}  // namespace iplug::igraphics::test
