// The editor driven by synthetic pointer, wheel and key events: loading from the browser, slot bypass, swapping by
// drag, the blind test, value drags as one host gesture, the settings steppers, menus and the RESCAN sequence.
#include <algorithm>
#include <cstring>

#include "EditorFixture.h"
#include "Menus.h"
#include "PageTexts.h"

namespace pc::test {
namespace {

// Centre of a slot's box, and a point on its bypass button.
float SlotX(int chain) { return ColumnLeft(chain) + 100; }
float SlotY(int slot) { return 168 + 40.f * float(slot) + 17.5f; }
float ButtonX(int chain) { return ColumnLeft(chain) + 194; }

std::vector<std::string> OneGesture(int param)
{
  const std::string p = std::to_string(param);
  return {"begin " + p, "set " + p, "end " + p};
}

TEST_F(VersamoEditor, AnEmptySlotOpensTheBrowserAndAPickedRowLoadsIntoIt)
{
  installed = {Installed("Gamma EQ", "gamma"), Installed("Alpha Comp", "alpha")};
  Open();
  EXPECT_EQ(scans, 0);  // nothing scans before the list is needed
  Click(SlotX(1), SlotY(2));
  const BrowserState& browser = View().browser;
  ASSERT_TRUE(browser.open);
  EXPECT_EQ(browser.targetChain, 1);
  EXPECT_EQ(browser.targetSlot, 2);
  EXPECT_EQ(scans, 1);
  ASSERT_EQ(browser.rows.size(), 2u);
  EXPECT_EQ(browser.rows[1].name, "Gamma EQ");

  Click(500, 280.5f + 40);  // the second row
  EXPECT_FALSE(browser.open);
  const SlotInfo info = plug->Engine().GetSlotInfo(1, 2);
  EXPECT_TRUE(info.loaded);
  EXPECT_EQ(info.ref.path, "gamma");
  // The fake has no editor window, which the status says instead of the load.
  EXPECT_EQ(Status(), status::kNoEditor);
  Idle();
  Render();
  EXPECT_EQ(TextAt(275 + 38, SlotY(2) + 0.5f), "Fake gamma");
  EXPECT_TRUE(Drawn(status::kNoEditor));
  Idle(3.5);
  Render();
  EXPECT_FALSE(Drawn(status::kNoEditor));
}

#ifdef KV_ORBESTIN_CLAP
TEST_F(VersamoEditor, APickedFileIsOpenedToListItsEffect)
{
  installed = {PluginRef{kFormatClap, KV_ORBESTIN_CLAP, "", "Orbestin", "Kelvara Audio", "Imaging"}};
  Open();
  Control().OpenBrowser(3, 7);
  // A right click on a row loads it like a left one while the browser is open.
  Click(500, 280.5f, ig::IMouseMod(false, true));
  EXPECT_FALSE(View().browser.open);
  const SlotInfo info = plug->Engine().GetSlotInfo(3, 7);
  EXPECT_TRUE(info.loaded);
  EXPECT_EQ(info.ref.path, KV_ORBESTIN_CLAP);
  EXPECT_FALSE(info.ref.id.empty());  // the effect's own id, read from the file
}
#endif

TEST_F(VersamoEditor, BrowserKeysSearchSelectAndLoad)
{
  installed = {Installed("Alpha Comp", "alpha"), Installed("Beta Verb", "beta", "Reverb"),
               Installed("Bright EQ", "bright", "EQ")};
  Open();
  Control().OpenBrowser(0, 4);
  const BrowserState& browser = View().browser;
  EXPECT_TRUE(Key(ig::kVK_NONE, "b"));
  EXPECT_TRUE(Key(ig::kVK_NONE, "\xC3\xA9"));  // two bytes, then Backspace takes both
  EXPECT_TRUE(Key(ig::kVK_BACK));
  EXPECT_EQ(browser.searchText, "b");
  EXPECT_EQ(browser.rows.size(), 2u);  // Beta Verb, Bright EQ
  EXPECT_FALSE(Key(ig::kVK_NONE, "c", true));  // with Ctrl the host gets it
  EXPECT_FALSE(Key(ig::kVK_TAB, "\t"));
  EXPECT_TRUE(Key(ig::kVK_DOWN));
  EXPECT_EQ(browser.selectedRow, 1);
  EXPECT_TRUE(Key(ig::kVK_RETURN));
  EXPECT_FALSE(browser.open);
  EXPECT_EQ(plug->Engine().GetSlotInfo(0, 4).ref.path, "bright");

  // Esc clears a search first, then closes.
  Control().OpenBrowser(0, 5);
  Key(ig::kVK_NONE, "x");
  EXPECT_TRUE(Key(ig::kVK_ESCAPE));
  EXPECT_TRUE(browser.open);
  EXPECT_EQ(browser.searchText, "");
  EXPECT_TRUE(Key(ig::kVK_ESCAPE));
  EXPECT_FALSE(browser.open);
  EXPECT_FALSE(Key(ig::kVK_NONE, "a"));  // no browser, no typing
}

TEST_F(VersamoEditor, BrowserWheelAndGroupsAndTypedSearch)
{
  for (int i = 0; i < 25; ++i)
    installed.push_back(Installed("Plug " + std::to_string(100 + i), "gain1", i < 5 ? "Reverb" : "Dynamics"));
  Open();
  Control().OpenBrowser(2, 0);
  BrowserState& browser = View().browser;
  browser.listScroll = 14;
  G().OnMouseWheel(600, 400, ig::IMouseMod(), -1);  // towards the user: down, kept at the last page
  EXPECT_EQ(browser.listScroll, 15);
  G().OnMouseWheel(600, 400, ig::IMouseMod(), 1);
  EXPECT_EQ(browser.listScroll, 12);

  // The second group (by type) narrows the rows.
  ASSERT_GE(browser.groups.size(), 3u);
  const int group = 1;
  const int32_t count = browser.groups[group].count;
  Click(150, 277 + 38 * group + 18);
  EXPECT_EQ(browser.selectedGroup, group);
  EXPECT_EQ(int32_t(browser.rows.size()), count);

  // A double click on the search field opens the text entry; what it commits searches.
  G().OnMouseDblClick(300, 184, ig::IMouseMod(true));
  EXPECT_TRUE(G().IsInTextEntry());
  Control().OnTextEntryCompletion("plug 101", 0);
  ASSERT_EQ(browser.rows.size(), 1u);
  EXPECT_EQ(browser.rows[0].name, "Plug 101");
}

TEST_F(VersamoEditor, SlotButtonsBypassOpenAndMissingSlotsGetTheirMenu)
{
  Open();
  Load(0, 0, "warm");
  Load(0, 1, "missing-fx");
  Idle();
  Click(ButtonX(0), SlotY(0));
  EXPECT_TRUE(plug->Engine().GetSlotInfo(0, 0).bypass);
  EXPECT_EQ(Status(), "");  // no editor asked for
  Idle();
  Click(ButtonX(0), SlotY(0));
  EXPECT_FALSE(plug->Engine().GetSlotInfo(0, 0).bypass);

  // The rest of a loaded slot opens its editor (the fake has none).
  Idle();
  Click(SlotX(0), SlotY(0));
  EXPECT_EQ(Status(), status::kNoEditor);

  // A missing slot opens the slot menu led by its error.
  Click(ButtonX(0), SlotY(1));
  ASSERT_EQ(Control().CurrentMenuKind(), kMenuSlot);
  ig::IPopupMenu* menu = Control().CurrentMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->GetItem(0)->GetIsTitle());
  EXPECT_STREQ(menu->GetItemText(1), "Try loading again");
  EXPECT_FALSE(menu->GetItem(2)->GetEnabled());  // Open plugin
}

TEST_F(VersamoEditor, DraggingASlotSwapsItOntoAnother)
{
  Open();
  Load(1, 3, "warm");
  Load(3, 0, "glue");
  Idle();

  // Five units is a click; the same press pulled onto chain D's first slot swaps the two.
  Drag(SlotX(1), SlotY(3), SlotX(1) + 5, SlotY(3));
  EXPECT_EQ(plug->Engine().GetSlotInfo(1, 3).ref.name, "Fake warm");
  EXPECT_EQ(Status(), status::kNoEditor);  // the click opened the (missing) editor
  Idle();

  Press(SlotX(1), SlotY(3));
  G().OnMouseDrag(SlotX(1) + 20, SlotY(3) + 2, 20, 2, ig::IMouseMod(true));
  EXPECT_TRUE(Control().SlotDragActive());
  G().OnMouseDrag(SlotX(3), SlotY(0), 0, 0, ig::IMouseMod(true));
  EXPECT_EQ(View().dropChain, 3);
  EXPECT_EQ(View().dropSlot, 0);
  Render();
  EXPECT_GT(Count(ColumnLeft(3) + 10, 167, 199, 3, kCyan), 100);  // the drop slot's accent rim
  EXPECT_EQ(TextAt(SlotX(3) - 80, SlotY(0)), "Fake warm");  // the ghost under the pointer
  Release(SlotX(3), SlotY(0));
  EXPECT_FALSE(Control().SlotDragActive());
  EXPECT_EQ(plug->Engine().GetSlotInfo(3, 0).ref.name, "Fake warm");
  EXPECT_EQ(plug->Engine().GetSlotInfo(1, 3).ref.name, "Fake glue");

  // Dropped on something that is no slot, or back on itself: nothing changes. An empty slot does not drag.
  Drag(SlotX(3), SlotY(0), SlotX(3), 560);
  Drag(SlotX(3), SlotY(0), SlotX(3) + 30, SlotY(0));
  EXPECT_EQ(plug->Engine().GetSlotInfo(3, 0).ref.name, "Fake warm");
  Press(SlotX(0), SlotY(5));
  G().OnMouseDrag(SlotX(0) + 30, SlotY(5), 30, 0, ig::IMouseMod(true));
  EXPECT_FALSE(Control().SlotDragActive());
  Release(SlotX(0) + 30, SlotY(5));
}

TEST_F(VersamoEditor, TrimAndDryWetDragsAreOneHostGestureEach)
{
  Open();
  const float trimY = 607, dryWetY = 647;
  struct Case {
    bool shift;
    double expected;
  };
  const Case cases[] = {{false, 24.0}, {true, 4.8}};
  for (const Case& c : cases) {
    SetPlain(kParamTrim, 0);
    Idle();
    bridge.gestures.clear();
    Drag(60, trimY, 60 + 199, trimY, ig::IMouseMod(true, false, c.shift));
    EXPECT_NEAR(Value(kParamTrim), c.expected, 1e-9) << c.shift;
    const auto begins = std::count(bridge.gestures.begin(), bridge.gestures.end(), "begin 1");
    const auto ends = std::count(bridge.gestures.begin(), bridge.gestures.end(), "end 1");
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(bridge.gestures.front(), "begin 1");
    EXPECT_EQ(bridge.gestures.back(), "end 1");
  }
  // A press without moving leaves the value and is still one gesture; a double click resets it.
  Idle();
  bridge.gestures.clear();
  Click(100, trimY);
  EXPECT_NEAR(Value(kParamTrim), 4.8, 1e-9);
  EXPECT_EQ(bridge.gestures, OneGesture(kParamTrim));
  G().OnMouseDblClick(100, trimY, ig::IMouseMod(true));
  EXPECT_EQ(Value(kParamTrim), 0);

  // Dry/wet moves only in Rack mode.
  Drag(260 - 10, dryWetY, 60, dryWetY);
  EXPECT_EQ(Value(kParamDryWet), 100);
  SetPlain(kParamMode, 1);
  Idle();
  Drag(250, dryWetY, 250 - 99.5f, dryWetY);
  EXPECT_NEAR(Value(kParamDryWet), 50, 1e-9);
  G().OnMouseDblClick(100, dryWetY, ig::IMouseMod(true));
  EXPECT_EQ(Value(kParamDryWet), 100);
}

TEST_F(VersamoEditor, HeaderAndChainClicksChangeParametersAsGestures)
{
  Open();
  struct Case {
    float x, y;
    int param;
    double expected;
  };
  const Case cases[] = {
      {ColumnLeft(2) + 60, 130, kParamChain, 2},          // chain C's header: listen to it
      {ColumnLeft(1) + 30, 567, kParamMatch + 1, 0},      // MATCH B off
      {ColumnLeft(3) + 186, 130, kParamBypass + 3, 1},    // chain D's bypass icon
      {600, 58, kParamMode, 1},                           // RACK
      {ColumnLeft(1) + 60, 130, kParamRack + 1, 1},       // in Rack mode the header switches B on
  };
  for (const Case& c : cases) {
    bridge.gestures.clear();
    Click(c.x, c.y);
    EXPECT_EQ(Value(c.param), c.expected) << c.param;
    EXPECT_EQ(bridge.gestures, OneGesture(c.param)) << c.param;
    Idle();
  }
  // Right clicks: a menu on a chain header, nothing on MATCH.
  Click(ColumnLeft(1) + 30, 567, ig::IMouseMod(false, true));
  EXPECT_EQ(Value(kParamMatch + 1), 0);
  EXPECT_EQ(Control().CurrentMenuKind(), kMenuNone);
  Click(ColumnLeft(2) + 60, 130, ig::IMouseMod(false, true));
  ASSERT_EQ(Control().CurrentMenuKind(), kMenuChain);
  EXPECT_STREQ(Control().CurrentMenu()->GetItemText(0), "Chain C");
  EXPECT_STREQ(Control().CurrentMenu()->GetItemText(1), "Switch on");
}

TEST_F(VersamoEditor, MenuAnswersActOnTheirChainAndSlot)
{
  Open();
  Load(0, 0, "warm");
  Load(0, 1, "glue");
  Idle();
  auto choose = [&](int tag) {
    ig::IPopupMenu* menu = Control().CurrentMenu();
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < menu->NItems(); ++i) {
      ig::IPopupMenu* holder = menu;
      int index = i;
      if (ig::IPopupMenu* sub = menu->GetItem(i)->GetSubmenu()) {
        for (int k = 0; k < sub->NItems(); ++k)
          if (sub->GetItem(k)->GetTag() == tag) {
            holder = sub;
            index = k;
          }
      }
      if (holder->GetItem(index)->GetTag() == tag) {
        holder->SetChosenItemIdx(index);
        Control().OnPopupMenuSelection(holder, 0);
        return;
      }
    }
    FAIL() << "no entry with tag " << tag;
  };

  Control().ShowChainMenu(0);
  choose(kTagCopyToChain + 2);
  EXPECT_EQ(plug->Engine().GetSlotInfo(2, 1).ref.name, "Fake glue");
  EXPECT_EQ(Status(), status::kChainCopied);

  Control().ShowSlotMenu(2, 0);
  choose(kTagRemove);
  EXPECT_FALSE(plug->Engine().GetSlotInfo(2, 0).ref.IsSet());

  Control().ShowSlotMenu(2, 1);
  choose(kTagReplace);  // the browser opens on the next idle tick
  EXPECT_FALSE(View().browser.open);
  Idle();
  EXPECT_TRUE(View().browser.open);
  EXPECT_EQ(View().browser.targetChain, 2);
  EXPECT_EQ(View().browser.targetSlot, 1);
  View().browser.open = false;

  // A missing plug-in that still cannot be loaded stays missing with its reference.
  Load(1, 0, "missing-fx");
  Control().ShowSlotMenu(1, 0);
  choose(kTagTryAgain);
  EXPECT_EQ(Status(), status::kPluginStillMissing);
  EXPECT_TRUE(plug->Engine().GetSlotInfo(1, 0).ref.IsSet());

  Control().ShowChainMenu(0);
  choose(kTagClearChain);
  for (int s = 0; s < kSlotsPerChain; ++s) EXPECT_FALSE(plug->Engine().GetSlotInfo(0, s).ref.IsSet()) << s;

  // A dismissed menu changes nothing.
  Control().ShowChainMenu(2);
  Control().OnPopupMenuSelection(nullptr, 0);
  EXPECT_TRUE(plug->Engine().GetSlotInfo(2, 1).ref.IsSet());
}

TEST_F(VersamoEditor, BlindTestFromTheHeaderAndListeningByPosition)
{
  Open();
  SetPlain(kParamMode, 1);
  View().settingsOpen = true;
  Idle();
  Click(743, 58);  // BLIND
  Idle();
  ASSERT_TRUE(View().blindActive);
  EXPECT_FALSE(View().settingsOpen);
  EXPECT_EQ(Value(kParamMode), 0);
  const auto order = View().blindOrder;
  // The mode switch ignores clicks while the test runs; a column sets the chain behind it, whatever the button.
  Click(600, 58);
  EXPECT_EQ(Value(kParamMode), 0);
  for (int p : {2, 1}) {
    bridge.gestures.clear();
    Click(ColumnLeft(p) + 100, 300, ig::IMouseMod(false, true));
    EXPECT_EQ(Value(kParamChain), order[size_t(p)]) << p;
    EXPECT_EQ(bridge.gestures, OneGesture(kParamChain));
  }
  Click(743, 58);  // reveal
  Idle();
  EXPECT_FALSE(View().blindActive);
  EXPECT_TRUE(View().blindRevealed);
  EXPECT_EQ(View().blindOrder, order);
}

TEST_F(VersamoEditor, SettingsStepsAndMeasure)
{
  Open();
  Click(934, 58);  // the gear
  ASSERT_TRUE(View().settingsOpen);
  struct Case {
    double response;
    float x;  // minus or plus
    double expected;
  };
  const Case cases[] = {{0.3, 290, 0.5}, {0.3, 100, 0.2}, {10, 290, 10}, {0.02, 100, 0.02}};
  for (const Case& c : cases) {
    SetPlain(kParamResponse, c.response);
    Idle();
    Click(c.x, 400);
    EXPECT_NEAR(Value(kParamResponse), c.expected, 1e-9) << c.response << " " << c.x;
  }
  SetPlain(kParamRange, 3);
  Idle();
  Click(370, 400, ig::IMouseMod(true, false, true));  // RANGE minus with Shift
  EXPECT_EQ(Value(kParamRange), 1);
  Click(80 + 168 * 2 + 50, 226);  // INTEGRATED
  EXPECT_EQ(Value(kParamMeasure), 2);
  Click(200, 500);
  EXPECT_EQ(Status(), status::kIntegratedReset);
  Click(934, 58);
  EXPECT_FALSE(View().settingsOpen);
}

TEST_F(VersamoEditor, RescanShowsScanningThenTheCountThenIdle)
{
  installed = {Installed("Alpha Comp", "gain1"), Installed("Beta Verb", "gain2")};
  Open();
  Click(853, 58);
  EXPECT_EQ(View().scanState, 1);
  Click(853, 58);  // a second press while scanning starts nothing
  Render();
  EXPECT_TRUE(Drawn("SCANNING"));
  Idle(0.05);
  EXPECT_EQ(scans, 0);
  Idle(0.1);  // past 0.1 s: the scan runs, SCANNING stays until 0.5 s
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(View().scanState, 1);
  EXPECT_EQ(Status(), status::kPluginListUpdated);
  Idle(0.4);
  EXPECT_EQ(View().scanState, 2);
  Idle(0.1);
  Render();
  EXPECT_TRUE(Drawn("2"));
  EXPECT_FALSE(Drawn("RESCAN"));
  Idle(2.1);
  EXPECT_EQ(View().scanState, 0);
  EXPECT_EQ(scans, 1);
}

TEST_F(VersamoEditor, AStoredScaleReachesTheOpenEditorOnTheNextTick)
{
  Open();
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plug->GetStateChunk(chunk));
  const float scale = 1.5f;
  std::memcpy(chunk.GetData() + chunk.Size() - 4, &scale, 4);
  ASSERT_TRUE(plug->SetStateChunk(chunk));
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.f);
  Idle();
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.5f);
  EXPECT_EQ(G().Width(), 1000);
  EXPECT_EQ(G().Height(), 760);
}

TEST_F(VersamoEditor, HoverLightsWhatIsUnderThePointer)
{
  Open();
  G().OnMouseOver(ColumnLeft(1) + 30, 607, ig::IMouseMod());
  EXPECT_EQ(View().hoverChain, 1);
  EXPECT_EQ(View().hoverKind, kHitTrim);
  G().OnMouseOver(853, 58, ig::IMouseMod());
  EXPECT_EQ(View().hoverCode, kCodeRescan);
  EXPECT_EQ(View().hoverChain, -1);
  G().OnMouseOut();
  EXPECT_EQ(View().hoverCode, kCodeNone);
}

}  // namespace
}  // namespace pc::test
