#include <gtest/gtest.h>

#include <memory>

#include "ViewState.h"

namespace {

using namespace pc;

// On the heap: clang 14 crashes compiling a local ViewState (its nested array of slots with strings) in C++20.
std::unique_ptr<ViewState> NewView()
{
  return std::make_unique<ViewState>();
}

TEST(VersamoViewState, SlotStatusFromTheEnginesSlotCopy)
{
  PluginRef ref;
  ref.id = "com.example.echo";
  struct Case {
    bool set, loaded, bypass;
    int32_t status;
  } cases[] = {{false, false, false, kSlotEmpty}, {true, true, false, kSlotLoaded}, {true, true, true, kSlotBypassed},
               {true, false, true, kSlotMissing}, {true, false, false, kSlotMissing}};
  for (const Case& c : cases) {
    SlotInfo slot{c.set ? ref : PluginRef{}, c.loaded, c.bypass, ""};
    EXPECT_EQ(SlotStatusOf(slot), c.status) << c.set << c.loaded << c.bypass;
  }
}

TEST(VersamoViewState, HitTestSeesThePagesAndListsOfTheView)
{
  const auto owned = NewView();
  ViewState& view = *owned;
  view.slots[1][3].status = kSlotLoaded;
  EXPECT_EQ(HitTest(MakeHitContext(view, false), 275 + 200, 290), (HitResult{1, 3, kHitSlot, kCodeNone, true}));
  EXPECT_EQ(HitTest(MakeHitContext(view, true), 275 + 200, 290), HitResult{});

  view.browser.open = true;
  view.browser.rows.resize(4);
  view.browser.groups.resize(2);
  const HitContext context = MakeHitContext(view, false);
  EXPECT_EQ(HitTest(context, 400, 260 + 40 * 3), (HitResult{-1, 3, kHitBrowserRow, kCodeNone, false}));
  EXPECT_EQ(HitTest(context, 400, 260 + 40 * 4), HitResult{});
  EXPECT_EQ(HitTest(context, 100, 276 + 38), (HitResult{-1, 1, kHitGroupRow, kCodeNone, false}));
}

}  // namespace
