/*
 * Checks what is derived from a ViewState and the engine's slot copy: the status of a slot, the
 * target under a point, and whether two views would draw the same plug-in values. The comparison
 * test copies one view, changes a single thing in the copy and compares the two, so a wrong answer
 * points to one field.
 */
#include <gtest/gtest.h>

#include <cmath>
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
  // An unset plug-in is empty whatever else holds. Not being loaded goes before bypass, so a
  // bypassed slot whose plug-in failed to load is still missing.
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
  // The same point as above; only the second argument differs, and with it set the rack slot can
  // no longer be hit.
  EXPECT_EQ(HitTest(MakeHitContext(view, true), 275 + 200, 290), HitResult{});

  view.browser.open = true;
  // Only the number of entries matters for the hit test, so the rows and groups can stay blank.
  view.browser.rows.resize(4);
  view.browser.groups.resize(2);
  // Made after the lists are filled, so that it describes the open browser and its sizes.
  const HitContext context = MakeHitContext(view, false);
  // Rows are 40 units apart: 260 + 120 falls on row 3, the last of four, and one step further hits
  // nothing. Groups are 38 apart.
  EXPECT_EQ(HitTest(context, 400, 260 + 40 * 3), (HitResult{-1, 3, kHitBrowserRow, kCodeNone, false}));
  EXPECT_EQ(HitTest(context, 400, 260 + 40 * 4), HitResult{});
  EXPECT_EQ(HitTest(context, 100, 276 + 38), (HitResult{-1, 1, kHitGroupRow, kCodeNone, false}));
}

// A refresh costs a frame only when a copied value draws differently: read-outs compare by their texts.
TEST(VersamoViewState, PluginValuesCompareAsDrawn)
{
  // The changes are lambdas without captures, which convert to a plain function pointer.
  struct Case {
    const char* what;
    void (*change)(ViewState&);
    bool alike;
  };
  // Loudness values of -70 and below or not a number all read "--.-", so moving among them costs
  // no frame. Trim and dry/wet are stricter: a trim change of 0.01 counts, although a read-out in
  // tenths would hide it.
  const Case cases[] = {
      {"nothing", [](ViewState&) {}, true},
      {"loudness within the shown tenth", [](ViewState& v) { v.chainLoudness[2] = -100.04f; }, true},
      {"input loudness below the shown range", [](ViewState& v) { v.inputLoudness = -80.0f; }, true},
      {"input loudness not a number", [](ViewState& v) { v.inputLoudness = std::nanf(""); }, true},
      {"match gain within the shown tenth", [](ViewState& v) { v.matchGainDb[0] = 0.04f; }, true},
      {"loudness into the shown range", [](ViewState& v) { v.chainLoudness[2] = -23.0f; }, false},
      {"input loudness into the shown range", [](ViewState& v) { v.inputLoudness = -18.1f; }, false},
      {"match gain by a tenth", [](ViewState& v) { v.matchGainDb[3] = -0.1f; }, false},
      {"match gain reaching the range", [](ViewState& v) { v.matchGainDb[1] = 23.97f; }, false},
      {"a slot's name", [](ViewState& v) { v.slots[3][7].name = "Echo"; }, false},
      {"a slot's status", [](ViewState& v) { v.slots[0][0].status = kSlotMissing; }, false},
      {"trim", [](ViewState& v) { v.trimDb[1] = 0.01f; }, false},
      {"dry/wet", [](ViewState& v) { v.dryWet[0] = 0.999f; }, false},
      {"the listened chain", [](ViewState& v) { v.listeningChain = 2; }, false},
      {"the blind order", [](ViewState& v) { v.blindOrder = {3, 2, 1, 0}; }, false},
      {"the status line", [](ViewState& v) { v.statusText = "NO EFFECT"; }, false},
      {"the scanned count", [](ViewState& v) { v.pluginCount = 1; }, false}};
  for (const Case& c : cases) {
    const auto before = NewView();
    // Starts just below the limit of the default range, so the case that sets 23.97 crosses it;
    // the other cases carry the same gain on both sides.
    before->matchGainDb[1] = 23.9f;
    const auto after = std::make_unique<ViewState>(*before);
    c.change(*after);
    EXPECT_EQ(PluginValuesDrawAlike(*before, *after), c.alike) << c.what;
  }
  // With the match off its value reads OFF, whatever gain the engine still winds back.
  const auto off = NewView();
  off->matchOn[2] = false;
  const auto windingBack = std::make_unique<ViewState>(*off);
  // The gains differ by 3.2 dB, yet both views read OFF. Once the match is on in one of them, the
  // difference must show.
  windingBack->matchGainDb[2] = -3.2f;
  EXPECT_TRUE(PluginValuesDrawAlike(*off, *windingBack));
  windingBack->matchOn[2] = true;
  EXPECT_FALSE(PluginValuesDrawAlike(*off, *windingBack));
}

}  // namespace
